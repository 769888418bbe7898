/*
 * Holds the reply-length table of the control pair and the in-place byte swaps for the counted
 * words of standard and short reports.
 */
#include "transport/HidReports.h"

#include <algorithm>
#include <utility>

// The largest length, 58 for command 0x03, is exactly CHidControlReport::kMaxPayload.
const HidControlCommand g_hidControlCommands[26] = {
    {0x00, 0},  {0x01, 5},  {0x02, 6},  {0x03, 58}, {0x04, 0},  {0x05, 0},  {0x06, 2},
    {0x07, 0},  {0x08, 0},  {0x09, 0},  {0x0A, 1},  {0x0B, 0},  {0x0C, 0},  {0x0D, 0},
    {0x50, 0},  {0x51, 0},  {0x52, 0},  {0x53, 0},  {0x54, 0},  {0x55, 0},  {0x56, 0},
    {0x57, 0},  {0x58, 0},  {0x59, 0},  {0x5A, 0},  {0x5B, 0},
};

// 0 means a known command with an empty payload, so only a negative result marks an unknown one.
int HidControlReplyLength(uint8_t command) {
  for (const HidControlCommand& entry : g_hidControlCommands) {
    if (entry.command == command) return entry.replyLength;
  }
  return -1;
}

void SwapWordBytes(int n, uint8_t* p) {
  for (int i = 0; i < n; ++i) std::swap(p[2 * i], p[2 * i + 1]);
}

namespace {

template <class Report>
void SwapCounted(Report& report, size_t countAt, size_t wordsAt, int maxWords) {
  // The count comes from the report itself, so it must be set before the swap; a CHidReply
  // announcing 200 words gets 31 swapped, bytes 5 to 66.
  SwapWordBytes(std::min<int>(report[countAt], maxWords), report.Data() + wordsAt);
}

}  // namespace

void SwapRequestWords(CHidRequest& request) {
  SwapCounted(request, 3, CHidRequest::kWordsAt, CHidRequest::kMaxWords);
}

void SwapRequestWords(CHidShortReport& request) {
  SwapCounted(request, 3, CHidShortReport::kWordsAt, CHidShortReport::kMaxWords);
}

void SwapReplyWords(CHidReply& reply) {
  SwapCounted(reply, 4, CHidReply::kWordsAt, CHidReply::kMaxWords);
}

void SwapReplyWords(CHidShortReport& reply) {
  SwapCounted(reply, 4, CHidShortReport::kReplyWordsAt, CHidShortReport::kMaxReplyWords);
}
