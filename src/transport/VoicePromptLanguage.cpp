/*
 * Changes the prompt language by reading the configuration block, patching one byte in the reply
 * and sending the block back. Both entry points share WriteLanguage and differ only in the
 * accepted word counts and the widening.
 */
#include "transport/VoicePromptLanguage.h"

#include <algorithm>

#include "transport/HidChannel.h"

namespace {

constexpr size_t kReplyLanguageByte = 12;    // low byte of word 3 in the reply
constexpr size_t kRequestLanguageByte = 11;  // ... in the write request
constexpr uint8_t kLanguageMask = 0x1F;
constexpr uint8_t kWidenedBlockBit = 0x20;

bool WriteLanguage(const HidHandle& device, int nLanguage, bool bV5) {
  CHidRequest read;
  CHidReply reply;
  read.SetCommand(HIDCMD_GET_PARAM);
  read[2] = HIDPARAM_CONFIG;
  if (!ExchangeHidReport(device, read, reply)) return false;

  const int nWords = reply[4];
  if (bV5 ? nWords < 5 : !(nWords == 2 || nWords >= 4)) return false;

  // Only the low five bits change: 0xE3 with language 5 becomes 0xE5.
  reply[kReplyLanguageByte] = uint8_t((reply[kReplyLanguageByte] & ~kLanguageMask) | (nLanguage & kLanguageMask));

  // Parameter id, count and words go back as they came, in wire order.
  CHidRequest write;
  write.SetCommand(HIDCMD_SET_PARAM);
  // The request holds everything one byte earlier than the reply, so the count moves from reply[4]
  // to write[3].
  std::copy(reply.Data() + 3, reply.Data() + CHidReply::kSize, write.Data() + 2);
  // Word 3 lies beyond a two-word block, so the count must grow to cover the language byte.
  if (!bV5 && write[3] == 2) {
    write[3] = 4;
    write[kRequestLanguageByte] |= kWidenedBlockBit;
  }
  CHidReply ack;
  return ExchangeHidReport(device, write, ack).Ok();
}

}  // namespace

bool SetVoicePromptLanguage(const HidHandle& device, int nLanguage) { return WriteLanguage(device, nLanguage, false); }

bool SetVoicePromptLanguageV5(const HidHandle& device, int nLanguage) { return WriteLanguage(device, nLanguage, true); }
