// The record of the keys to put back on a unit, as the data folder keeps
// it: what is written reads back as it was, and a file that is not such a
// record, or not within its bounds, is not used.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "firmware/PutBackRecord.h"
#include "platform/DataFolder.h"
#include "support/Fifo.h"
#include "support/TempDataFolder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The partner rewrite of a 0x5060 and its VOX and version keys, from
// firmware 3.2.
PutBackRecord PartnerRecord() {
  PutBackRecord record;
  // Bytes in stored order. The record's text keeps this order, 3300AB240200005B, while the file
  // name starts from the last byte, 5B, and puts only six of the eight into 5B00023324AB.
  record.address = {0x33, 0x00, 0xAB, 0x24, 0x02, 0x00, 0x00, 0x5B};
  // 32 is 0x20, so this key is written as 20000000. The second version key stays unset and is
  // written as "-".
  record.versionKeys.version = std::array<std::uint8_t, 4>{32, 0, 0, 0};
  // Each entry is the key number, the length flag and two values, written in that order. A false
  // flag becomes "fixed" and a true one "any". Only the "any" entry has values of different
  // lengths, six bytes against two.
  record.keys = {
      {0x0298, false, {1, 0}, {0, 0}},
      {0x02A4, false, {32, 0, 0, 0}, {0, 0, 0, 0}},
      {0x02A3, false, {0x60, 0x50}, {0x11, 0x50}},
      {0x02C2, true, {'T', 0, 'e', 0, 'v', 0}, {'P', 0}},
      {0x02BF, false, Bytes{0x60, 0x50}, Bytes{0x11, 0x50}},
  };
  return record;
}

TEST(PutBackRecord, WhatIsWrittenReadsBackAsItWas) {
  PutBackRecord record = PartnerRecord();
  const std::string text = FormatPutBackRecord(record);
  ASSERT_FALSE(text.empty());
  // Cutting at the first key line leaves exactly the heading, the address and the version line, so
  // a change in any of the three shows here.
  EXPECT_EQ(text.substr(0, text.find("key 0298")),
            "keys put back 2\naddress 3300AB240200005B\nversion 20000000 -\n");
  EXPECT_NE(text.find("key 0298 fixed 0100 0000\n"), std::string::npos);
  EXPECT_NE(text.find("key 02C2 any 540065007600 5000\n"), std::string::npos);
  EXPECT_EQ(ParsePutBackRecord(text), record);
  EXPECT_EQ(PutBackRecordName(record.address), "5B00023324AB.ovmgrkeys") << "the address as the header shows it";
  // Both version keys held, and none.
  for (const PutBackVersionKeys& keys :
       {PutBackVersionKeys{std::array<std::uint8_t, 4>{42, 0, 1, 3}, std::array<std::uint8_t, 4>{21, 0, 0, 0}},
        PutBackVersionKeys{}}) {
    // Only the version keys change, the other keys stay. 42, 0, 1, 3 and 21, 0, 0, 0 fill both
    // fields of the version line, and the empty pair leaves both unset.
    record.versionKeys = keys;
    EXPECT_EQ(ParsePutBackRecord(FormatPutBackRecord(record)), record);
  }
  // The loop left the record without version keys. It must match the text formatted at the start
  // again, because the file is compared with that text below.
  record = PartnerRecord();

  testsupport::TempDataFolder data;
  ASSERT_TRUE(KeepPutBackRecord(platform::GetDataFolder(), record));
  const std::filesystem::path file = data.File(PutBackRecordName(record.address));
  // The file holds the formatted text and nothing more, so the checks of the format above hold for
  // the file too.
  EXPECT_EQ(testsupport::ReadFile(file), text);
  EXPECT_EQ(ReadPutBackRecords(platform::GetDataFolder()), std::vector<PutBackRecord>{record});
  // Without keys the record goes.
  ASSERT_TRUE(KeepPutBackRecord(platform::GetDataFolder(), {record.address, {}, {}}));
  // Keeping a record with an empty key list succeeds and removes the file written before, so no
  // record without keys stays behind.
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(PutBackRecord, ATextThatIsNotARecordIsNotUsed) {
  const std::string good = FormatPutBackRecord(PartnerRecord());
  const std::string address = "address 3300AB240200005B\n";
  // Everything a record needs before its first key line. Most rows below add their key lines to
  // it, and alone it is the row without a key.
  const std::string head = "keys put back 2\n" + address + "version 20000000 -\n";
  std::string tooMany = head;
  // The bound is inclusive, so this writes one key more than kMaxPutBackKeys. The numbers rise
  // from 0300, so none comes twice.
  for (int i = 0; i <= int(kMaxPutBackKeys); ++i) {
    char line[40];
    // A line takes 25 characters and the closing null, well within the 40 bytes.
    std::snprintf(line, sizeof line, "key %04X fixed 0100 0000\n", 0x0300 + i);
    tooMany += line;
  }
  // Each row must be refused as a whole: a bad line is not skipped to keep the good ones, as the
  // rows with a valid key 0298 beside a bad line show. The overlong value has 1026 hex digits,
  // which are 513 bytes.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"another heading", "keys put back 3\n" + address + "version 20000000 -\nkey 0298 fixed 0100 0000\n"},
      {"the earlier form, without the version keys", "keys put back 1\n" + address + "key 0298 fixed 0100 0000\n"},
      {"no version line", "keys put back 2\n" + address + "key 0298 fixed 0100 0000\n"},
      {"one version key", "keys put back 2\n" + address + "version 20000000\nkey 0298 fixed 0100 0000\n"},
      {"a version key of three bytes", "keys put back 2\n" + address + "version 200000 -\nkey 0298 fixed 0100 0000\n"},
      {"a version key neither held nor not", "keys put back 2\n" + address + "version none -\nkey 0298 fixed 0100 0000\n"},
      {"a key an update never writes", head + "key 0108 any 4B00 5300\n"},
      {"a key an update never writes beside its own", head + "key 0298 fixed 0100 0000\nkey 0300 fixed 0100 0000\n"},
      {"no key", head},
      {"no end of line at the end", head + "key 0298 fixed 0100 0000"},
      {"a blank line", head + "\nkey 0298 fixed 0100 0000\n"},
      {"carriage returns",
       "keys put back 2\r\naddress 3300AB240200005B\r\nversion 20000000 -\r\nkey 0298 fixed 0100 0000\r\n"},
      {"a short address", "keys put back 2\naddress 3300AB2402\nversion 20000000 -\nkey 0298 fixed 0100 0000\n"},
      {"an address not in hex",
       "keys put back 2\naddress 3300AB24020000XY\nversion 20000000 -\nkey 0298 fixed 0100 0000\n"},
      {"a key twice", head + "key 0298 fixed 0100 0000\nkey 0298 fixed 0000 0100\n"},
      {"a key number of three digits", head + "key 298 fixed 0100 0000\n"},
      {"another length word", head + "key 0298 short 0100 0000\n"},
      {"an odd byte", head + "key 0298 fixed 01 0000\n"},
      {"half a byte", head + "key 0298 fixed 010 0000\n"},
      {"no value written", head + "key 0298 fixed 0100\n"},
      {"an empty value", head + "key 0298 fixed  0000\n"},
      {"a field more", head + "key 0298 fixed 0100 0000 0000\n"},
      {"two blanks", head + "key 0298 fixed 0100  0000\n"},
      {"a value longer than a key holds", head + "key 02C2 any " + std::string(1026, '4') + " 0000\n"},
      {"more keys than an update writes", tooMany},
      {"larger than a record", head + std::string(kMaxPutBackRecordBytes, 'k')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(ParsePutBackRecord(c.text).has_value());
  }
  // The counterpart of the refusals: a parser that refused everything would pass the loop above
  // but fail here.
  ASSERT_TRUE(ParsePutBackRecord(good).has_value());
  // This also shows that the head with one key line is accepted, so the rows built on it are not
  // refused for their head.
  EXPECT_TRUE(ParsePutBackRecord(head + "key 0298 fixed 0a00 0000\n").has_value()) << "hex in either case";
}

// A file of the folder is used only as a record of the unit its name gives:
// anything else in the folder, or in a record's place, is passed over and
// left as it is.
TEST(PutBackRecord, OnlyARecordUnderItsOwnNameIsRead) {
  testsupport::TempDataFolder data;
  const PutBackRecord record = PartnerRecord();
  const std::string text = FormatPutBackRecord(record);
  testsupport::WriteFile(data.File("5B00023324AB.ovmgrkeys"), text);
  // The text is a valid record, but its address gives the name 5B00023324AB, so it must not count
  // for this unit.
  testsupport::WriteFile(data.File("5B000200A1C3.ovmgrkeys"), text);  // another unit's name
  testsupport::WriteFile(data.File("5b00023324ab.ovmgrkeys"), text);  // not as the program names it
  // A valid record again, so only the name can keep it from being read.
  testsupport::WriteFile(data.File("Korvan.ovmgrarch"), text);
  testsupport::WriteFile(data.File("5B000200A1C4.ovmgrkeys"), "garbage");
  const std::filesystem::path fifo = data.File("5B000200A1C5.ovmgrkeys");
  // Opening a fifo to read normally blocks until a writer comes, so a reader that opened every
  // matching name could hang here.
  ASSERT_TRUE(testsupport::MakeFifo(fifo));
  std::filesystem::create_directory(data.File("5B000200A1C6.ovmgrkeys"));
  std::vector<PutBackRecord> read;
  // The time limit turns such a hang into a failed check. The result is declared outside the
  // lambda so that it can be compared afterwards.
  EXPECT_TRUE(testsupport::ReturnsWithin([&] { read = ReadPutBackRecords(platform::GetDataFolder()); }, fifo));
  // Exactly one entry: the copies under other names hold the same record and would show up as
  // duplicates if they were read.
  EXPECT_EQ(read, std::vector<PutBackRecord>{record});
  EXPECT_TRUE(std::filesystem::exists(data.File("5B000200A1C4.ovmgrkeys")));
}

}  // namespace
