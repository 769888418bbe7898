#include "device/Version.h"

#include <cstdint>
#include <limits>
#include "text/TextUtil.h"

namespace {

// a - b without overflow: the sign is always right, the magnitude is clamped
// to the int range (versions read from outside text may hold any number).
int Difference(int a, int b) {
  const std::int64_t d = static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b);
  constexpr std::int64_t kMax = std::numeric_limits<int>::max();
  if (d > kMax) return static_cast<int>(kMax);
  if (d < -kMax) return static_cast<int>(-kMax);
  return static_cast<int>(d);
}

// Splits text at its first '.': head before it, rest after it. False when
// there is no '.' or the text starts with it.
bool SplitAtDot(std::string_view text, std::string_view& head, std::string_view& rest) {
  const auto dot = text.find('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  head = text.substr(0, dot);
  rest = text.substr(dot + 1);
  return true;
}

int Sign(int v) { return (v > 0) - (v < 0); }

// The order of the secondary version types at equal major.minor: a release
// candidate (1) below the plain version (0) below a numbered update (2); a
// type the devices do not define ranks below all three.
int SecondaryTypeRank(int type) {
  switch (type) {
    case 1: return 1;
    case 0: return 2;
    case 2: return 3;
    default: return 0;
  }
}

}  // namespace

int CompareVersionPair(int a1, int b1, int a2, int b2) {
  return a1 == a2 ? Difference(b1, b2) : Difference(a1, a2);
}

int CompareVersion3(int a1, int b1, int c1, int a2, int b2, int c2) {
  const int pair = CompareVersionPair(a1, b1, a2, b2);
  return pair != 0 ? pair : Difference(c1, c2);
}

int CompareVersion4(int major1, int minor1, int type1, int number1,
                    int major2, int minor2, int type2, int number2,
                    bool bTypePairFirst) {
  if (bTypePairFirst) {
    const int pair = CompareVersionPair(type1, number1, type2, number2);
    return pair != 0 ? pair : CompareVersionPair(major1, minor1, major2, minor2);
  }
  const int pair = CompareVersionPair(major1, minor1, major2, minor2);
  if (pair != 0) return pair;
  if (type1 != type2) {
    const int rank1 = SecondaryTypeRank(type1);
    const int rank2 = SecondaryTypeRank(type2);
    // Two types outside the known ones rank by their codes.
    if (rank1 == rank2) return type1 > type2 ? 1 : -1;
    return rank1 > rank2 ? 1 : -1;
  }
  return Sign(Difference(number1, number2));
}

bool ParseVersion(std::string_view text, int* pMajor, int* pMinor) {
  if (pMajor == nullptr || pMinor == nullptr) return false;
  *pMajor = 0;
  *pMinor = 0;
  std::string_view head, rest;
  if (!SplitAtDot(text, head, rest)) return false;
  *pMajor = LeadingInt(head);
  *pMinor = LeadingInt(rest);
  return true;
}

bool ParseVersion4(std::string_view text, int* p1, int* p2, int* p3, int* p4) {
  if (p1 == nullptr || p2 == nullptr || p3 == nullptr || p4 == nullptr) return false;
  *p1 = *p2 = *p3 = *p4 = 0;
  std::string_view head, rest;
  if (!SplitAtDot(text, head, rest)) return false;
  *p1 = LeadingInt(head);
  if (!SplitAtDot(TrimBlanks(rest), head, rest)) return false;
  *p2 = LeadingInt(head);
  if (!SplitAtDot(TrimBlanks(rest), head, rest)) return false;
  *p3 = LeadingInt(head);
  *p4 = LeadingInt(rest);
  return true;
}
