// Report layouts, the control-command table and the word swaps.
#include <gtest/gtest.h>

#include <cstring>

#include "transport/HidReports.h"

namespace {

// Pins down the byte layout of the HID reports, the reply lengths of the control commands and the
// swapping of 16-bit words, all in memory without a device. The swap functions take their word
// count from the report itself, so the tests also feed counts larger than the buffer and watch
// guard bytes behind it.
TEST(HidReports, SizesAreTheDevicesReportSizes) {
  EXPECT_EQ(sizeof(CHidRequest), 1023u);
  EXPECT_EQ(sizeof(CHidReply), 67u);
  EXPECT_EQ(sizeof(CHidShortReport), 65u);
  EXPECT_EQ(sizeof(CHidControlReport), 62u);
  // Reply words start at byte 5, so (67 - 5) / 2 gives 31 here and (65 - 5) / 2 gives 30 for the
  // short report.
  EXPECT_EQ(CHidReply::kMaxWords, 31);
  EXPECT_EQ(CHidShortReport::kMaxReplyWords, 30);
}

TEST(HidReports, ControlReplyLengths) {
  // Zero and -1 are different answers: 0x0D is in the table with length 0, 0x0E is not in it. 0x4F
  // and 0x5C check the edges around 0x50 to 0x5B.
  const std::pair<int, int> cases[] = {
      {0x00, 0}, {0x01, 5}, {0x02, 6}, {0x03, 58}, {0x04, 0}, {0x06, 2}, {0x0A, 1}, {0x0D, 0},
      {0x50, 0}, {0x5B, 0}, {0x0E, -1}, {0x20, -1}, {0x4F, -1}, {0x5C, -1}, {0xFF, -1},
  };
  for (auto [command, length] : cases) {
    EXPECT_EQ(HidControlReplyLength(uint8_t(command)), length) << command;
  }
}

TEST(HidReports, SwappingRequestWordsTwiceRestoresThem) {
  CHidRequest request;
  request.SetCommand(HIDCMD_SET_PARAM);
  // Byte 3 holds the word count and the words follow from byte 4, so three of the four words set
  // below are swapped.
  request[3] = 3;
  request.SetWord(0, 0x1234);
  request.SetWord(1, 0xABCD);
  request.SetWord(2, 0x0001);
  request.SetWord(3, 0x5678);  // beyond the count: never swapped
  SwapRequestWords(request);
  EXPECT_EQ(request[4], 0x12);
  EXPECT_EQ(request[5], 0x34);
  EXPECT_EQ(request.RequestWord(3), 0x5678);
  SwapRequestWords(request);
  EXPECT_EQ(request.RequestWord(0), 0x1234);
  EXPECT_EQ(request.RequestWord(1), 0xABCD);
  EXPECT_EQ(request.RequestWord(2), 0x0001);
}

TEST(HidReports, CountsAreLimitedToTheReport) {
  // A count of 255 would reach 510 bytes past the words' start.
  struct {
    CHidShortReport report;
    // Lies directly behind the report, so a swap running past its end would alter the 0x5A
    // pattern.
    uint8_t guard[16];
  } shortBuf;
  std::memset(shortBuf.guard, 0x5A, sizeof shortBuf.guard);
  shortBuf.report[3] = 255;
  shortBuf.report[4] = 255;
  shortBuf.report[63] = 0x11;
  shortBuf.report[64] = 0x22;
  SwapRequestWords(shortBuf.report);  // words from byte 4: 30 fit
  SwapReplyWords(shortBuf.report);    // words from byte 5: 30 fit
  for (uint8_t b : shortBuf.guard) EXPECT_EQ(b, 0x5A);

  struct {
    CHidReply reply;
    uint8_t guard[16];
  } replyBuf;
  std::memset(replyBuf.guard, 0x5A, sizeof replyBuf.guard);
  replyBuf.reply[4] = 255;
  replyBuf.reply[65] = 0xAB;  // the last word, bytes 65-66
  replyBuf.reply[66] = 0xCD;
  SwapReplyWords(replyBuf.reply);
  EXPECT_EQ(replyBuf.reply.WordCount(), 31);
  // Bytes AB CD read low byte first give 0xCDAB; the swap makes them CD AB, which reads as 0xABCD
  // and shows that the last word was still reached.
  EXPECT_EQ(replyBuf.reply.Word(30), 0xABCD);
  for (uint8_t b : replyBuf.guard) EXPECT_EQ(b, 0x5A);
}

TEST(HidReports, ControlWordsAreLowByteFirst) {
  CHidControlReport report;
  report.SetPayloadWord(0, 0x2200);
  EXPECT_EQ(report[4], 0x00);
  EXPECT_EQ(report[5], 0x22);
  EXPECT_EQ(report.PayloadWord(0), 0x2200);
  // Word 29 would start at 4 + 2 * 29 = 62, while the 62-byte report ends at byte 61; word 28 is
  // the last that fits.
  report.SetPayloadWord(29, 0xFFFF);  // would end past byte 61: ignored
  EXPECT_EQ(report[61], 0);
}

}  // namespace
