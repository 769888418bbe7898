// The model tag test of BlueCore DFU files and the partner rewrite.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "firmware/DfuFileCheck.h"
#include "support/PackageBuilder.h"
#include "support/TempDataFolder.h"

namespace {

// Exercises the check that decides whether a DFU file may go to a device, by the model tag in the
// file and, for one partner case, by the device's address. The fixture writes a file to a
// temporary folder, hands the check a name lookup, an address test and a fake connector, and
// compares the result. The connector and the stores it makes refer to the fixture's one
// FakeDevice, so a test sets that device up before calling Check and reads its connect count and
// recorded writes afterwards. Tag building and the sibling lookup are tested directly at the end.
std::string CompactName(int model) {
  static const std::map<int, std::string> names = {
      {0x4D10, "Korvan"}, {0x4D30, "Korvan"},   {0x4D40, "Korvan"},   {0x4D20, "KorvanT"},
      {0x4D50, "KorvanT"}, {0x4D15, "Kelsa-FM"}, {0x4D45, "Kelsa-FM"}, {0x5010, "Tevlo"},
      {0x5060, "Tevlo"},  {0x5061, "Tevlo"},    {0x5011, "K-V_Tevlo"}, {0x5040, "TevloN-FM"},
      {0x5050, "TevloN-FM"}, {0x5020, "TevloV"}, {0x5070, "TevloV"},
  };
  auto it = names.find(model);
  // An unlisted model gives an empty name, which the check has to refuse: for 0x1234 the file
  // "#1234" would otherwise match a tag built from an empty name.
  return it == names.end() ? std::string() : it->second;
}

// The partner batch of model 0x5060.
bool IsPartnerAddress(const std::string& lap) {
  // The text is read as hexadecimal, so "3324AB" becomes 0x3324AB. Both ends of the range belong
  // to the batch; text without leading hex digits reads as 0 and falls outside.
  long value = std::strtol(lap.c_str(), nullptr, 16);
  return value >= 0x3323F1 && value <= 0x333584;
}

struct KeyWrite {
  std::uint16_t key;
  std::vector<std::uint8_t> value;
  // Compares key and bytes, which lets whole lists of writes be compared in order.
  bool operator==(const KeyWrite&) const = default;
};

// A device whose persistent store answers from its address and records the
// writes; a write can be refused.
struct FakeDevice {
  bool present = true;
  bool addressReadable = true;
  bool answers = true;  // a read that fails gets no answer at all
  std::array<std::uint8_t, 8> address{};
  int connects = 0;
  std::vector<KeyWrite> writes;
};

class FakeStore : public IPersistentStore {
 public:
  explicit FakeStore(FakeDevice& device) : m_device(device) {}
  bool ReadKey(std::uint16_t key, std::uint8_t* buffer, std::size_t bytes) override {
    // Only the 8-byte address key can be read, so a check that asked for another key or length
    // would get a failed read.
    if (key != 0x0001 || bytes != 8 || !m_device.addressReadable) return false;
    std::copy(m_device.address.begin(), m_device.address.end(), buffer);
    return true;
  }
  bool WriteKey(std::uint16_t key, const std::uint8_t* data, std::size_t bytes) override {
    m_device.writes.push_back({key, std::vector<std::uint8_t>(data, data + bytes)});
    return true;
  }
  // Tells a read that got no answer from one the device refused. After a failed address read the
  // check returns kUnanswered for the first and kRefused for the second.
  bool ReadLeftUnanswered() const override { return !m_device.answers; }

 private:
  FakeDevice& m_device;
};

class FakeConnector : public IPersistentStoreConnector {
 public:
  explicit FakeConnector(FakeDevice& device) : m_device(device) {}
  std::unique_ptr<IPersistentStore> ConnectUnit() override {
    // Counted before the presence test, so an attempt on an absent device shows up too.
    ++m_device.connects;
    if (!m_device.present) return nullptr;
    return std::make_unique<FakeStore>(m_device);
  }

 private:
  FakeDevice& m_device;
};

class DfuFileCheckTest : public ::testing::Test {
 protected:
  DfuCheckResult Check(const std::string& file, int profileModel, int target) {
    // Each call overwrites the same file, so a table of cases leaves nothing behind from the case
    // before.
    const auto path = folder.File("firmware.dfu");
    testsupport::WriteFile(path, file);
    FakeConnector connector(device);
    DfuCheckServices services{CompactName, IsPartnerAddress, &connector};
    return CheckDfuFile({path, profileModel, target}, services);
  }

  // Address whose low three bytes read lap: bytes 0, 3 and 2 of the key.
  void SetLap(std::uint8_t hi, std::uint8_t mid, std::uint8_t lo) {
    // For 33, 24, AB the key holds 33 00 AB 24 and so on, which the check must reassemble as
    // "3324AB"; the middle byte is stored after the low one.
    device.address = {hi, 0x00, lo, mid, 0x5B, 0x00, 0x02, 0x00};
  }

  testsupport::TempDataFolder folder;
  FakeDevice device;
};

struct TagCase {
  const char* name;
  std::string file;
  int profileModel;
  int target;
  DfuCheckResult expected;
};

TEST_F(DfuFileCheckTest, ModelTags) {
  using testsupport::MakeDfuFile;
  const DfuCheckResult ok = DfuCheckResult::kAccepted;
  const DfuCheckResult no = DfuCheckResult::kRefused;
  // Siblings work one way: a 0x4D30 file fits 0x4D10, not the reverse. For profile 0x4D45 with
  // target 0x4D65 the name comes from the profile and the code from the target, giving
  // "Kelsa-FM#4D65". A leading blank is tolerated for the Korvan and KorvanT tags but not for
  // Tevlo, and 1648 bytes is the smallest size accepted.
  const TagCase cases[] = {
      {"own tag", MakeDfuFile("Korvan#4D10"), 0x4D10, 0x4D10, ok},
      {"tag followed by line end", MakeDfuFile("Korvan#4D10\r\n  "), 0x4D10, 0x4D10, ok},
      {"other letter case", MakeDfuFile("KORVAN#4D10"), 0x4D10, 0x4D10, no},
      {"lower-case code", MakeDfuFile("Korvan#4d10"), 0x4D10, 0x4D10, no},
      {"tag of another model", MakeDfuFile("KorvanT#4D20"), 0x4D10, 0x4D10, no},
      {"sibling 0x4D30 on 0x4D10", MakeDfuFile("Korvan#4D30"), 0x4D10, 0x4D10, ok},
      {"sibling 0x4D30 on 0x4D40", MakeDfuFile("Korvan#4D30"), 0x4D40, 0x4D40, ok},
      {"0x4D10 file on 0x4D30", MakeDfuFile("Korvan#4D10"), 0x4D30, 0x4D30, no},
      {"0x5060 file on 0x5010", MakeDfuFile("Tevlo#5060"), 0x5010, 0x5010, ok},
      {"0x5061 file on 0x5010", MakeDfuFile("Tevlo#5061"), 0x5010, 0x5010, ok},
      {"0x5061 file on 0x5060", MakeDfuFile("Tevlo#5061"), 0x5060, 0x5060, ok},
      {"0x4D45 takes the target's code", MakeDfuFile("Kelsa-FM#4D65"), 0x4D45, 0x4D65, ok},
      {"0x4D45 with its own code", MakeDfuFile("Kelsa-FM#4D45"), 0x4D45, 0x4D65, no},
      {"0x5050 sibling keeps its name", MakeDfuFile("TevloN-FM#5040"), 0x5050, 0x5050, ok},
      {"Korvan tag after a blank", MakeDfuFile(" Korvan#4D10"), 0x4D10, 0x4D10, ok},
      {"Korvan sibling after a blank", MakeDfuFile(" Korvan#4D30"), 0x4D10, 0x4D10, ok},
      {"KorvanT tag after a blank", MakeDfuFile(" KorvanT#4D50"), 0x4D50, 0x4D50, ok},
      {"Korvan blank without the tag", MakeDfuFile(" Other#1234"), 0x4D10, 0x4D10, no},
      {"blank before a non-Korvan tag", MakeDfuFile(" Tevlo#5010"), 0x5010, 0x5010, no},
      {"1647 bytes", MakeDfuFile("Korvan#4D10", 1647), 0x4D10, 0x4D10, no},
      {"exactly 1648 bytes", MakeDfuFile("Korvan#4D10", 1648), 0x4D10, 0x4D10, ok},
      {"unknown model", MakeDfuFile("#1234"), 0x1234, 0x1234, no},
      {"empty file", std::string(), 0x4D10, 0x4D10, no},
  };
  for (const TagCase& c : cases) {
    EXPECT_EQ(Check(c.file, c.profileModel, c.target), c.expected) << c.name;
  }
  // The device gathers counts over the whole table, so this proves that no case, accepted or
  // refused, needed a connection.
  EXPECT_EQ(device.connects, 0);
  EXPECT_TRUE(device.writes.empty());
}

TEST_F(DfuFileCheckTest, MissingFileIsRefused) {
  // With a null connector, the refusal has to come before any device is reached.
  DfuCheckServices services{CompactName, IsPartnerAddress, nullptr};
  EXPECT_EQ(CheckDfuFile({folder.File("none.dfu"), 0x4D10, 0x4D10}, services), DfuCheckResult::kRefused);
}

// The variant's file is accepted for a device of the partner batch, which
// the check only reads: the update rewrites it into the variant later, with
// these keys.
TEST_F(DfuFileCheckTest, PartnerBatchDeviceTakesTheVariantsFileOnceRewritten) {
  SetLap(0x33, 0x24, 0xAB);  // 3324AB: inside the batch
  EXPECT_EQ(Check(testsupport::MakeDfuFile("K-V_Tevlo#5011"), 0x5060, 0x5060), DfuCheckResult::kAcceptedAsPartner);
  EXPECT_TRUE(device.writes.empty()) << "the check reads only";
  // Sixteen characters as two-byte units, low byte first: 32 bytes with no terminator.
  const std::vector<std::uint8_t> name = {'T', 0, 'h', 0, 'u', 0, 'd', 0, ' ', 0, 'A', 0, 'u', 0, 'd', 0,
                                          'i', 0, 'o', 0, ' ', 0, 'T', 0, 'e', 0, 'v', 0, 'l', 0, 'o', 0};
  // Values are low byte first: {0x11, 0x50} is 0x5011 and {0x11, 0xD0} is 0xD011, the same code
  // with the top bit set. The order of the keys is compared as well.
  const std::vector<KeyWrite> expected = {
      {0x02A3, {0x11, 0x50}}, {0x02BF, {0x11, 0x50}}, {0x02CB, {0x11, 0xD0}}, {0x02C2, name}};
  std::vector<KeyWrite> keys;
  for (const StoreKeyWrite& write : PartnerVariantKeys()) keys.push_back({write.key, write.value});
  EXPECT_EQ(keys, expected);
}

TEST_F(DfuFileCheckTest, PartnerRewriteOnlyWhenEveryConditionHolds) {
  struct Case {
    const char* name;
    std::string tag;
    int target;
    std::array<std::uint8_t, 3> lap;
    bool addressReadable;
    bool present;
    DfuCheckResult expected;
    // Last and defaulted, so only the case of the silent device has to name it.
    bool answers = true;
  };
  // Each refused or unanswered case changes one condition of the accepted rewrite. 333585 lies one
  // past the batch's last address, while 3323F1 is its first and still counts. A device's own file
  // is accepted plainly even inside the batch.
  const Case cases[] = {
      {"own file in the batch", "Tevlo#5060", 0x5060, {0x33, 0x24, 0xAB}, true, true, DfuCheckResult::kAccepted},
      {"variant file outside the batch", "K-V_Tevlo#5011", 0x5060, {0x33, 0x35, 0x85}, true, true,
       DfuCheckResult::kRefused},
      {"first address of the batch", "K-V_Tevlo#5011", 0x5060, {0x33, 0x23, 0xF1}, true, true,
       DfuCheckResult::kAcceptedAsPartner},
      {"address unreadable", "K-V_Tevlo#5011", 0x5060, {0x33, 0x24, 0xAB}, false, true, DfuCheckResult::kRefused},
      {"address unanswered", "K-V_Tevlo#5011", 0x5060, {0x33, 0x24, 0xAB}, false, true,
       DfuCheckResult::kUnanswered, false},
      {"no device to ask", "K-V_Tevlo#5011", 0x5060, {0x33, 0x24, 0xAB}, true, false, DfuCheckResult::kUnanswered},
      {"other target", "K-V_Tevlo#5011", 0x5010, {0x33, 0x24, 0xAB}, true, true, DfuCheckResult::kRefused},
  };
  for (const Case& c : cases) {
    // A fresh device for each case, so flags and writes of an earlier one cannot decide the next.
    device = FakeDevice{};
    device.present = c.present;
    device.addressReadable = c.addressReadable;
    device.answers = c.answers;
    SetLap(c.lap[0], c.lap[1], c.lap[2]);
    const int profile = c.target;
    EXPECT_EQ(Check(testsupport::MakeDfuFile(c.tag), profile, c.target), c.expected) << c.name;
    EXPECT_TRUE(device.writes.empty()) << c.name;
  }
}

TEST(DfuTagTest, TagTextAndSiblings) {
  EXPECT_EQ(MakeDfuModelTag("Korvan", 0x4D10), "Korvan#4D10");
  // The code is padded to four upper-case hex digits.
  EXPECT_EQ(MakeDfuModelTag("Tevlo", 0xAB), "Tevlo#00AB");
  EXPECT_EQ(GetDfuSiblingModel(0x4D55), 0x4D35);
  EXPECT_EQ(GetDfuSiblingModel(0x5030), 0x5080);
  // Zero means no sibling: 0x4D30 serves as a sibling for other models but has none itself.
  EXPECT_EQ(GetDfuSiblingModel(0x4D30), 0);
}

}  // namespace
