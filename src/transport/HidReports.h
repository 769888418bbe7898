#pragma once
// Report layouts of the devices' vendor-defined HID interface (usage page
// 0xFF00, usage 1), the command codes and the parameter ids.
//
// Three report kinds travel on the interface:
// - the standard pair: a 1023-byte request (CHidRequest) written on the
//   interrupt pipe and a 67-byte reply (CHidReply) read from it;
// - the short pair: the same layout in 65-byte reports both ways
//   (CHidShortReport);
// - the control pair: 62-byte output reports over the control pipe and a
//   reply gathered from several 62-byte input reports (CHidControlReport).
//
// Words in standard and short reports are 16-bit big-endian on the wire. A
// caller stores them in host order (SetWord), turns them to wire order with
// SwapRequestWords just before sending, and after a successful exchange turns
// the reply's words to host order with SwapReplyWords before reading them
// (Word). Words in control reports are little-endian, low byte first, with no
// count and no swapping.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "the word swaps below turn host order into big-endian by swapping bytes");

// --- report ids ---
constexpr uint8_t HID_REPORT_ID_REQUEST = 1;        // every request, all three kinds
constexpr uint8_t HID_REPORT_ID_CONTROL_INPUT = 2;  // input reports of the control pair

// --- commands (CHidRequest byte 1, CHidControlReport byte 2) ---
constexpr uint8_t HIDCMD_GET_VERSION = 0x01;
constexpr uint8_t HIDCMD_GET_ADDRESS = 0x02;
constexpr uint8_t HIDCMD_GET_PARAM = 0x03;
constexpr uint8_t HIDCMD_SET_PARAM = 0x04;
constexpr uint8_t HIDCMD_PART_BEGIN = 0x05;
constexpr uint8_t HIDCMD_PART_DATA = 0x06;
constexpr uint8_t HIDCMD_PART_END = 0x07;
constexpr uint8_t HIDCMD_FINISH = 0x08;
constexpr uint8_t HIDCMD_QUERY_READY = 0x0D;
constexpr uint8_t HIDCMD_PART_DATA_LAST = 0x0E;
constexpr uint8_t HIDCMD_COMMIT_PARAM = 0x11;
constexpr uint8_t HIDCMD_QUERY_STATE = 0x12;
constexpr uint8_t HIDCMD_CARD_OPEN = 0x20;
constexpr uint8_t HIDCMD_CARD_CLOSE = 0x21;
constexpr uint8_t HIDCMD_CARD_STATE = 0x22;
constexpr uint8_t HIDCMD_ENABLE_SECOND_UNIT = 0x50;
constexpr uint8_t HIDCMD_AUX_ATTACH = 0x50;
constexpr uint8_t HIDCMD_SET_PROMPT_LANGUAGE = 0x59;
constexpr uint8_t HIDCMD_AUX_CHUNK_CRC = 0x5A;
constexpr uint8_t HIDCMD_AUX_PART_CRC = 0x5B;

// --- parameter ids (CHidRequest byte 2 of HIDCMD_GET_PARAM / HIDCMD_SET_PARAM) ---
constexpr uint8_t HIDPARAM_CONFIG = 0x04;       // configuration words
constexpr uint8_t HIDPARAM_HW_REVISION = 0x05;  // low byte of word 0 = hardware revision
constexpr uint8_t HIDPARAM_FM = 0x15;           // FM radio block (15 words)
constexpr uint8_t HIDPARAM_NAME2 = 0x1D;        // device name (first word skipped)
constexpr uint8_t HIDPARAM_FEATURES = 0x36;     // feature word, configuration word 1
constexpr uint8_t HIDPARAM_SPEED_DIAL = 0x37;   // speed-dial numbers 1..3: 0x37..0x39
constexpr uint8_t HIDPARAM_SPEED_DIAL2 = 0x5A;  // speed-dial numbers 1..3: 0x5A..0x5C
constexpr uint8_t HIDPARAM_NAME = 0x3C;         // device name (first word skipped)

// --- control-report parameters (CHidControlReport byte 3) ---
constexpr uint8_t HIDCTL_VERSION_FIRMWARE = 0;  // HIDCMD_GET_VERSION: firmware version
constexpr uint8_t HIDCTL_VERSION_INFO = 1;      // HIDCMD_GET_VERSION: version information
constexpr uint8_t HIDCTL_PARAM_NAME = 2;        // device name, NUL-padded UTF-8
constexpr uint8_t HIDCTL_PARAM_CONFIG = 3;      // configuration words 0..2
constexpr uint8_t HIDCTL_PARAM_SPEED_DIAL = 5;  // speed-dial numbers 1..3: 5..7

// Fixed-size report buffer, zero-filled when made. Bytes are reached by
// index; Clear/ClearFrom reset them.
template <size_t N>
struct CHidReportBuffer {
  static constexpr size_t kSize = N;
  uint8_t m_data[N] = {};

  uint8_t& operator[](size_t i) { return m_data[i]; }
  uint8_t operator[](size_t i) const { return m_data[i]; }
  uint8_t* Data() { return m_data; }
  const uint8_t* Data() const { return m_data; }
  static constexpr size_t Size() { return N; }

  void Clear() { std::memset(m_data, 0, N); }
  // Zeroes bytes first .. N-1 (nothing when first >= N).
  void ClearFrom(size_t first) {
    if (first < N) std::memset(m_data + first, 0, N - first);
  }
};

// Layout helpers shared by the request kinds: byte 0 report id, byte 1
// command, byte 2 parameter/part id, byte 3 word count, words from byte 4.
template <size_t N>
struct CHidRequestLayout : CHidReportBuffer<N> {
  static constexpr size_t kWordsAt = 4;
  static constexpr int kMaxWords = int((N - kWordsAt) / 2);

  // Report id 1 and the command in byte 1.
  void SetCommand(uint8_t command) {
    this->m_data[0] = HID_REPORT_ID_REQUEST;
    this->m_data[1] = command;
  }
  // Word k (from byte 4) in host order; ignored past the end of the report.
  void SetWord(int k, uint16_t value) {
    if (k < 0 || k >= kMaxWords) return;
    std::memcpy(this->m_data + kWordsAt + 2 * size_t(k), &value, 2);
  }
  uint16_t RequestWord(int k) const {
    uint16_t value = 0;
    if (k >= 0 && k < kMaxWords) std::memcpy(&value, this->m_data + kWordsAt + 2 * size_t(k), 2);
    return value;
  }
};

// Layout helpers of the replies: byte 2 status, byte 3 id echo or first
// answer byte, byte 4 word count, words from byte 5.
template <size_t N>
struct CHidReplyLayout {
  static constexpr size_t kWordsAt = 5;
  static constexpr int kMaxWords = int((N - kWordsAt) / 2);
};

// Status byte (reply byte 2) of standard and short replies.
constexpr uint8_t HID_STATUS_OK = 0;
constexpr uint8_t HID_STATUS_BUSY = 1;
constexpr uint8_t HID_STATUS_NONE = 0xFF;  // preset before every read

// The 1023-byte request of the standard pair.
struct CHidRequest : CHidRequestLayout<1023> {
  static constexpr int kMaxPartData = 1019;  // HIDCMD_PART_DATA bytes from byte 4
};

// The 67-byte reply of the standard pair.
struct CHidReply : CHidReportBuffer<67> {
  static constexpr size_t kWordsAt = CHidReplyLayout<67>::kWordsAt;
  static constexpr int kMaxWords = CHidReplyLayout<67>::kMaxWords;  // 31

  uint8_t Status() const { return m_data[2]; }
  // The word count the device announced, limited to what the report holds.
  int WordCount() const { return m_data[4] < kMaxWords ? m_data[4] : kMaxWords; }
  // Word k (from byte 5) as it lies in the buffer now; 0 past the report.
  uint16_t Word(int k) const {
    uint16_t value = 0;
    if (k >= 0 && k < kMaxWords) std::memcpy(&value, m_data + kWordsAt + 2 * size_t(k), 2);
    return value;
  }
};

// The 65-byte report of the short pair, used both ways: as a request with
// the CHidRequest layout, as a reply with the CHidReply layout.
struct CHidShortReport : CHidRequestLayout<65> {
  static constexpr int kMaxPartData = 61;
  static constexpr size_t kReplyWordsAt = CHidReplyLayout<65>::kWordsAt;
  static constexpr int kMaxReplyWords = CHidReplyLayout<65>::kMaxWords;  // 30

  uint8_t Status() const { return m_data[2]; }
  int WordCount() const { return m_data[4] < kMaxReplyWords ? m_data[4] : kMaxReplyWords; }
  uint16_t Word(int k) const {
    uint16_t value = 0;
    if (k >= 0 && k < kMaxReplyWords) std::memcpy(&value, m_data + kReplyWordsAt + 2 * size_t(k), 2);
    return value;
  }
};

// The 62-byte report of the control pair. As a request: byte 0 report id 1,
// byte 1 = 60 (set by the exchange), byte 2 command, byte 3 parameter or
// sub-code, data from byte 4. As an assembled reply: byte 0 report id 2,
// byte 1 bytes gathered, byte 2 command echo, byte 3 status, payload from
// byte 4.
struct CHidControlReport : CHidReportBuffer<62> {
  static constexpr size_t kPayloadAt = 4;
  static constexpr size_t kMaxPayload = 58;
  static constexpr uint8_t kRequestLength = 60;  // request byte 1
  static constexpr size_t kMaxChunk = 60;        // data bytes of one input report

  // Report id 1, the command and its parameter (byte 3).
  void SetCommand(uint8_t command, uint8_t parameter = 0) {
    m_data[0] = HID_REPORT_ID_REQUEST;
    m_data[2] = command;
    m_data[3] = parameter;
  }
  uint8_t Status() const { return m_data[3]; }
  // Little-endian 16-bit value at byte 4 + 2k of the payload.
  uint16_t PayloadWord(int k) const {
    size_t at = kPayloadAt + 2 * size_t(k);
    if (k < 0 || at + 1 >= kSize) return 0;
    return uint16_t(m_data[at] | (m_data[at + 1] << 8));
  }
  void SetPayloadWord(int k, uint16_t value) {
    size_t at = kPayloadAt + 2 * size_t(k);
    if (k < 0 || at + 1 >= kSize) return;
    m_data[at] = uint8_t(value & 0xFF);
    m_data[at + 1] = uint8_t(value >> 8);
  }
};

// One entry of the control commands: the payload length the reply carries
// (besides the command echo and the status byte).
struct HidControlCommand {
  uint8_t command;
  uint8_t replyLength;
};

// Every command the control pair knows, in lookup order.
extern const HidControlCommand g_hidControlCommands[26];

// The reply payload length of a control command, or -1 for a command that is
// not in g_hidControlCommands.
int HidControlReplyLength(uint8_t command);

// Swaps the two bytes of each of n consecutive 16-bit words at p, in place.
// A negative n swaps nothing.
void SwapWordBytes(int n, uint8_t* p);

// Host order to wire order of the request's words (count in byte 3, words
// from byte 4), limited to the words the report holds. Swapping twice
// restores the words.
void SwapRequestWords(CHidRequest& request);
void SwapRequestWords(CHidShortReport& request);

// Wire order to host order of the reply's words (count in byte 4, words from
// byte 5), limited to the words the report holds: a larger count is not
// trusted past the reply's end.
void SwapReplyWords(CHidReply& reply);
void SwapReplyWords(CHidShortReport& reply);
