#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>
#include <vector>

#include "device/DeviceProfile.h"
#include "device/ProfileFixtures.h"
#include "device/Version.h"

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

TEST(VersionCompare, PairOrdersByMajorThenMinorAsNumbers) {
  struct Case { int a1, b1, a2, b2, expected; };
  const Case cases[] = {
      {2, 0, 1, 9, 1},    // a new major beats any minor
      {1, 2, 1, 10, -8},  // minors compare as numbers, not as text
      {1, 10, 1, 9, 1},
      {4, 2, 4, 2, 0},
      {0, 99, 1, 0, -1},
      {4, 3, 4, 2, 1},    // "above 4.2"
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompareVersionPair(c.a1, c.b1, c.a2, c.b2), c.expected)
        << c.a1 << "." << c.b1 << " vs " << c.a2 << "." << c.b2;

  // Extreme numbers (from outside text) never flip the sign.
  EXPECT_LT(CompareVersionPair(INT_MIN, 0, 1, 0), 0);
  EXPECT_GT(CompareVersionPair(INT_MAX, 0, -1, 0), 0);
  EXPECT_LT(CompareVersionPair(1, INT_MIN, 1, INT_MAX), 0);
}

TEST(VersionCompare, ThreeNumbersFallBackToTheThird) {
  EXPECT_EQ(CompareVersion3(1, 7, 4, 1, 7, 5), -1);
  EXPECT_EQ(CompareVersion3(1, 7, 5, 1, 7, 5), 0);
  EXPECT_GT(CompareVersion3(1, 8, 0, 1, 7, 5), 0);
  EXPECT_LT(CompareVersion3(0, 9, 9, 1, 7, 5), 0);
}

TEST(VersionCompare, FourNumbersRankCandidatePlainAndUpdate) {
  struct Case { int v1[4]; int v2[4]; bool typeFirst; int expected; };
  const Case cases[] = {
      // major/minor decide first, as differences
      {{1, 3, 1, 1}, {1, 2, 2, 9}, false, 1},
      {{2, 0, 1, 1}, {1, 9, 0, 0}, false, 1},
      {{1, 0, 2, 9}, {1, 2, 0, 0}, false, -2},
      // same major.minor: release candidate < plain < numbered update
      {{1, 2, 1, 3}, {1, 2, 0, 0}, false, -1},
      {{1, 2, 0, 0}, {1, 2, 1, 3}, false, 1},
      {{1, 2, 2, 1}, {1, 2, 0, 0}, false, 1},
      {{1, 2, 1, 9}, {1, 2, 2, 1}, false, -1},
      {{1, 2, 2, 1}, {1, 2, 2, 4}, false, -1},
      {{1, 2, 0, 5}, {1, 2, 0, 1}, false, 1},  // equal types: the numbers decide
      {{1, 2, 1, 7}, {1, 2, 1, 2}, false, 1},
      {{1, 2, 2, 3}, {1, 2, 2, 3}, false, 0},
      // the gate of the three-number models: 1.0.2 and rc5 are below 1.0.3
      {{1, 0, 2, 2}, {1, 0, 2, 3}, false, -1},
      {{1, 0, 1, 5}, {1, 0, 2, 3}, false, -1},
      {{1, 0, 0, 0}, {1, 0, 2, 3}, false, -1},
      // camera order: type pair first, results are differences
      {{5, 0, 1, 2}, {4, 9, 1, 3}, true, -1},
      {{0, 0, 1, 3}, {9, 9, 1, 2}, true, 1},
      {{4, 9, 1, 2}, {5, 0, 1, 2}, true, -1},
      {{1, 1, 2, 0}, {1, 1, 1, 9}, true, 1},
      {{3, 4, 1, 2}, {3, 4, 1, 2}, true, 0},
  };
  for (const Case& c : cases) {
    const int r = CompareVersion4(c.v1[0], c.v1[1], c.v1[2], c.v1[3], c.v2[0], c.v2[1], c.v2[2],
                                  c.v2[3], c.typeFirst);
    EXPECT_EQ(r, c.expected) << c.v1[0] << "." << c.v1[1] << " t" << c.v1[2] << " n" << c.v1[3]
                             << " vs " << c.v2[0] << "." << c.v2[1] << " t" << c.v2[2] << " n"
                             << c.v2[3] << (c.typeFirst ? " (type first)" : "");
    // Swapping the operands flips the sign.
    const int swapped = CompareVersion4(c.v2[0], c.v2[1], c.v2[2], c.v2[3], c.v1[0], c.v1[1],
                                        c.v1[2], c.v1[3], c.typeFirst);
    EXPECT_EQ(Sign(swapped), -Sign(r));
  }
}

// Versions read from devices and the server may carry any secondary type:
// the comparison must still be an order (no version both below and above
// another), or "newer" flips with the side a version is passed on.
TEST(VersionCompare, FourNumbersAreATotalOrderForEveryType) {
  std::vector<std::array<int, 4>> versions;
  for (int minor : {2, 3}) {
    for (int type : {-1, 0, 1, 2, 3, 7, 255}) {
      for (int number : {0, 4}) versions.push_back({1, minor, type, number});
    }
  }
  for (bool typeFirst : {false, true}) {
    auto cmp = [typeFirst](const std::array<int, 4>& a, const std::array<int, 4>& b) {
      return Sign(CompareVersion4(a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3], typeFirst));
    };
    for (const auto& a : versions) {
      for (const auto& b : versions) {
        ASSERT_EQ(cmp(a, b), -cmp(b, a)) << a[2] << "/" << b[2] << (typeFirst ? " type first" : "");
        ASSERT_EQ(cmp(a, b) == 0, a == b);
        for (const auto& c : versions) {
          if (cmp(a, b) < 0 && cmp(b, c) < 0) {
            ASSERT_LT(cmp(a, c), 0) << "not transitive";
          }
        }
      }
    }
  }
  // An unknown type is older than every known one of the same major.minor,
  // the release candidate included.
  for (int unknown : {-1, 3, 255}) {
    for (int known : {0, 1, 2}) EXPECT_LT(CompareVersion4(1, 2, unknown, 9, 1, 2, known, 0, false), 0);
  }
}

TEST(VersionCompare, ProfileComparesItsOwnVersion) {
  const CDeviceProfile p = devicetest::ModelProfile(0x4D10, 4, 2);
  EXPECT_LT(p.CompareVersion(4, 3), 0);
  EXPECT_EQ(p.CompareVersion(4, 2), 0);
  EXPECT_GT(p.CompareVersion(4, 1), 0);
  EXPECT_GT(p.CompareVersion(3, 9), 0);
  EXPECT_LT(p.CompareVersion(5, 0), 0);

  // The four-number camera compares a.b before c.d.
  CDeviceProfile camera = devicetest::ModelProfile(kModelFourPartCamera, 0, 3);
  camera.m_nSecondaryVersionType = 1;
  camera.m_nSecondaryVersion = 2;  // 1.2.0.3
  EXPECT_GT(camera.CompareFullVersion(9, 9, 1, 1), 0);
  EXPECT_LT(camera.CompareFullVersion(0, 0, 1, 3), 0);
  EXPECT_EQ(camera.CompareFullVersion(0, 3, 1, 2), 0);

  // Any other model ranks the secondary version as a kind: an update of 0.3
  // is newer than release candidate 9 of it, and older than 0.4.
  CDeviceProfile headset = camera;
  headset.m_nModel = 0x5510;
  headset.m_nSecondaryVersionType = 2;
  EXPECT_GT(headset.CompareFullVersion(0, 3, 1, 9), 0);
  EXPECT_LT(headset.CompareFullVersion(0, 4, 1, 1), 0);
}

TEST(VersionParse, MajorMinorFromText) {
  struct Case { const char* text; bool ok; int major, minor; };
  const Case cases[] = {
      {"1.2", true, 1, 2},
      {" 3 . 11 ", true, 3, 11},
      {"\t3\t.\t11\t", true, 3, 11},
      {"1.2.3", true, 1, 2},
      {"1.x", true, 1, 0},
      {"2.", true, 2, 0},
      {"v4.2", true, 0, 2},   // leading non-digit reads 0
      {"-1.5", true, -1, 5},
      {"1.10rc2", true, 1, 10},
      {"99999999999.1", true, 0, 1},  // a number past an int is none
      {".5", false, 0, 0},
      {"7", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    int major = -7, minor = -7;
    EXPECT_EQ(ParseVersion(c.text, &major, &minor), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(major, c.major) << '"' << c.text << '"';
    EXPECT_EQ(minor, c.minor) << '"' << c.text << '"';
  }
  EXPECT_FALSE(ParseVersion("1.2", nullptr, nullptr));
}

TEST(VersionParse, FourNumbersKeepWhatWasReadBeforeAFailure) {
  struct Case { const char* text; bool ok; int v[4]; };
  const Case cases[] = {
      {"1.0.2.15", true, {1, 0, 2, 15}},
      {" 1 . 0 . 2 . 15 ", true, {1, 0, 2, 15}},
      {"1.0.2.15.9", true, {1, 0, 2, 15}},  // the last number reads the whole rest
      {"1.0.2", false, {1, 0, 0, 0}},
      {"1.0", false, {1, 0, 0, 0}},
      {"4..2.1", false, {4, 0, 0, 0}},      // a '.' leading its part
      {"4.5..1", false, {4, 5, 0, 0}},
      {"3", false, {0, 0, 0, 0}},
      {".1.2.3", false, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    int v[4] = {-7, -7, -7, -7};
    EXPECT_EQ(ParseVersion4(c.text, &v[0], &v[1], &v[2], &v[3]), c.ok) << c.text;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], c.v[i]) << c.text << " part " << i;
  }
}

TEST(VersionParse, SetVersionFromTextLeavesTheSecondaryVersion) {
  CDeviceProfile p;
  p.m_nSecondaryVersionType = 2;
  p.m_nSecondaryVersion = 4;
  EXPECT_TRUE(p.SetVersionFromText("2.13"));
  EXPECT_EQ(p.m_nVersionMajor, 2);
  EXPECT_EQ(p.m_nVersionMinor, 13);
  EXPECT_FALSE(p.SetVersionFromText("garbage"));
  EXPECT_EQ(p.m_nVersionMajor, 0);
  EXPECT_EQ(p.m_nVersionMinor, 0);
  EXPECT_EQ(p.m_nSecondaryVersionType, 2);
  EXPECT_EQ(p.m_nSecondaryVersion, 4);
}
