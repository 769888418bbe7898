// The wire forms the chip's engine speaks and reads: BCCMD commands and
// answers, the DFU status, functional descriptor and file suffix, with the
// malformed forms a device or a file may bring.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Bccmd.h"
#include "platform/DfuClass.h"
#include "support/sim/SimBlueCore.h"

namespace {

namespace bccmd = platform::bccmd;
namespace dfu = platform::dfu;
using Bytes = std::vector<std::uint8_t>;

TEST(BccmdWire, ACommandIsAVendorHciCommandOfLittleEndianWords) {
  bccmd::Pdu pdu;
  pdu.type = bccmd::kTypeGetRequest;
  pdu.sequence = 0x0102;
  pdu.variable = bccmd::kVarPersistentStore;
  pdu.payload = {0x02A3, 1, bccmd::kStoreDefault, 0};
  // 19 parameter bytes are the channel byte 0xC2 and nine words of two bytes. The length word
  // counts the same nine: five of header (type, length, sequence, variable, status) and four of
  // payload. Sequence 0x0102 goes out as 02 01, low byte first.
  EXPECT_EQ(bccmd::EncodeCommand(pdu), (Bytes{0x00, 0xFC, 19, 0xC2, 0, 0, 9, 0, 0x02, 0x01, 0x03, 0x70, 0, 0,
                                              0xA3, 0x02, 1, 0, 0, 0, 0, 0}));
  // 255 parameter bytes hold the channel byte and 127 words, so 122 remain for the payload after
  // the five header words.
  pdu.payload.assign(bccmd::kPsHeaderWords + bccmd::kMaxValueWords, 0);
  EXPECT_EQ(bccmd::EncodeCommand(pdu).size(), 3u + 255u) << "the longest value fills one packet";
  // One word more would need 257 parameter bytes, which the one-byte length cannot state: the
  // encoder answers with nothing rather than a cut command.
  pdu.payload.push_back(0);
  EXPECT_TRUE(bccmd::EncodeCommand(pdu).empty());
}

TEST(BccmdWire, OnlyAWholeWellFormedAnswerIsTaken) {
  // A response to sequence 7 of the persistent store, status OK, one word.
  const Bytes good = {0xFF, 13, 0xC2, 1, 0, 6, 0, 7, 0, 0x03, 0x70, 0, 0, 0x34, 0x12};
  // 13 is the channel byte and six words; the length word 6 is the header's five and one of
  // payload.
  const std::optional<bccmd::Pdu> pdu = bccmd::DecodeEvent(good);
  ASSERT_TRUE(pdu);
  EXPECT_EQ(pdu->type, bccmd::kTypeResponse);
  EXPECT_EQ(pdu->sequence, 7);
  EXPECT_EQ(pdu->variable, bccmd::kVarPersistentStore);
  EXPECT_EQ(pdu->payload, (std::vector<std::uint16_t>{0x1234}));

  // Lengths are checked against each other and against the bytes received. In "half a word" the 14
  // bytes are all there, but 13 after the channel make no whole words; in "no header" the length
  // word 2 matches, but five words are the least.
  struct Case {
    const char* what;
    Bytes event;
  } bad[] = {
      {"another event", {0x0E, 13, 0xC2, 1, 0, 6, 0, 7, 0, 0x03, 0x70, 0, 0, 0x34, 0x12}},
      {"another channel", {0xFF, 13, 0xC3, 1, 0, 6, 0, 7, 0, 0x03, 0x70, 0, 0, 0x34, 0x12}},
      {"cut short", {0xFF, 13, 0xC2, 1, 0, 6, 0, 7, 0, 0x03, 0x70, 0, 0, 0x34}},
      {"half a word", {0xFF, 14, 0xC2, 1, 0, 6, 0, 7, 0, 0x03, 0x70, 0, 0, 0x34, 0x12, 0}},
      {"a length word that does not match", {0xFF, 13, 0xC2, 1, 0, 9, 0, 7, 0, 0x03, 0x70, 0, 0, 0x34, 0x12}},
      {"no header", {0xFF, 5, 0xC2, 1, 0, 2, 0}},
      {"nothing", {}},
  };
  for (const Case& c : bad) EXPECT_FALSE(bccmd::DecodeEvent(c.event)) << c.what;
}

TEST(BccmdWire, EventsAreGatheredAcrossReads) {
  const Bytes first = {0xFF, 13, 0xC2, 1, 0, 6, 0, 7, 0, 0x03, 0x70, 0, 0, 0x34, 0x12};
  const Bytes second = {0x0E, 4, 1, 0, 0xFC, 0};
  bccmd::EventAssembler events;
  // The cut falls inside the sequence word, after its low byte.
  events.Add(std::span(first).first(8));
  EXPECT_FALSE(events.Take()) << "half an event";
  Bytes rest(first.begin() + 8, first.end());
  // One read may end an event and begin the next: the three bytes of the second must stay gathered
  // while the first is taken.
  rest.insert(rest.end(), second.begin(), second.begin() + 3);
  events.Add(rest);
  EXPECT_EQ(events.Take(), first);
  EXPECT_FALSE(events.Take());
  events.Add(std::span(second).subspan(3));
  EXPECT_EQ(events.Take(), second);
}

TEST(DfuWire, StatusAndFunctionalDescriptor) {
  // The poll time is low byte first: 10 27 01 is 0x012710, or 75536 ms.
  const std::optional<dfu::DeviceStatus> status = dfu::ParseStatus(Bytes{0x07, 0x10, 0x27, 0x01, 0x0A, 0});
  ASSERT_TRUE(status);
  EXPECT_EQ(status->status, dfu::kErrVerify);
  EXPECT_EQ(status->pollTimeoutMs, 0x012710u) << "three bytes of poll time";
  EXPECT_EQ(status->state, dfu::kError);
  EXPECT_FALSE(dfu::ParseStatus(Bytes{0, 0, 0, 0, 2}));

  // Another class descriptor first; a 1.0 descriptor of 7 bytes.
  const Bytes extra = {5, 0x24, 0, 0, 0, 7, 0x21, 0x0D, 0xE8, 0x03, 0x00, 0x04};
  // The search steps over the first descriptor by its length, 5. The attributes 0x0D set bits 0, 2
  // and 3, leaving bit 1 (upload) clear.
  const std::optional<dfu::FunctionalDescriptor> f = dfu::FindFunctionalDescriptor(extra);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->canDownload);
  EXPECT_FALSE(f->canUpload);
  EXPECT_TRUE(f->manifestationTolerant);
  EXPECT_TRUE(f->willDetach);
  EXPECT_EQ(f->detachTimeoutMs, 1000);
  EXPECT_EQ(f->transferSize, 1024);
  // Seven bytes have no room for the version field, so 1.0 is reported.
  EXPECT_EQ(f->bcdDfu, 0x0100);
  // In turn: a length past the end, a length of zero (which would never move the search on), one
  // too short for the transfer size, and no bytes.
  for (const Bytes& broken : {Bytes{9, 0x21, 0x0D, 0xE8, 0x03, 0x00, 0x04}, Bytes{0, 0x21, 1, 2, 3, 4, 5},
                              Bytes{5, 0x21, 0x0D, 0xE8, 0x03}, Bytes{}}) {
    EXPECT_FALSE(dfu::FindFunctionalDescriptor(broken)) << broken.size();
  }
}

TEST(DfuWire, TheFileSuffixIsCheckedInFull) {
  const std::string made = sim::WithDfuSuffix("image bytes", 0x2F7B, 0x5060);
  const Bytes file(made.begin(), made.end());
  std::string why;
  const std::optional<dfu::Suffix> suffix = dfu::ReadSuffix(file, &why);
  ASSERT_TRUE(suffix) << why;
  EXPECT_EQ(suffix->vendorId, 0x2F7B);
  EXPECT_EQ(suffix->productId, 0x5060);

  // Counts from the end, 1 being the last byte: the CRC is 1 to 4, the suffix length 5, the
  // signature 6 to 8, the DFU version 9 and 10, the vendor id 11 and 12.
  const auto changed = [&file](std::size_t fromEnd, std::uint8_t value) {
    Bytes copy = file;
    copy[copy.size() - fromEnd] = value;
    return copy;
  };
  struct Case {
    const char* what;
    Bytes file;
  } bad[] = {
      {"no signature", changed(6, 'X')},
      {"another suffix length", changed(5, 17)},
      {"another DFU version", changed(9, 0x02)},
      {"a changed id under the CRC", changed(12, 0x61)},
      {"a suffix alone", Bytes(file.end() - 16, file.end())},
  };
  for (const Case& c : bad) {
    // Emptied so that a reason left by the case before cannot pass for this one's.
    why.clear();
    EXPECT_FALSE(dfu::ReadSuffix(c.file, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

}  // namespace
