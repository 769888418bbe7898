#pragma once
// The HID report channel: every request the program sends to a device over
// its vendor-defined HID interface, and the reading of the device's reply.
//
// The functions run synchronously on the caller's thread. They own no
// interface: the caller passes an open HidHandle (an empty one fails with
// HidError::NoDevice) and keeps it; nothing here closes or reopens it.
//
// Every function returns a HidResult, true on success. On failure it tells
// why, and Answered() tells the two kinds of failure apart (see there).
//
// One exchange, one deadline. From the moment its request has gone out, an
// exchange waits kHidReplyTimeoutMs for a report of its own; each busy reply
// (the device is working on the request) starts that wait again from the
// moment it arrived, within kHidBusyLimitMs of the request and for at most
// kHidMaxBusyReplies busy replies in all. Whatever else the exchange reads
// meanwhile is passed over within the same deadline, never with a wait or a
// busy allowance of its own; an exchange with no reply of its own by then
// ends as a request with no answer (NoReply, or BusyTimeout when the busy
// limit ended it). The time is the interface's own clock
// (platform::IHidDevice::ClockMs).
//
// What is passed over: a reply that comes after its wait has run out stays
// in the driver's queue of input reports, where the next request would read
// it as its own. The reports waiting before a request goes out are read off
// first (at most kHidMaxDroppedReports), and a parameter's reply that echoes
// another parameter is passed over (at most kHidMaxPassedReplies in one
// exchange: as many as an interrupt pipe can deliver in one reply wait).
//
// An exchange that ends with no answer of its own (NoReply, BusyTimeout)
// tells the interface so (platform::IHidDevice::NoteUnanswered).
//
// A control exchange keeps the same deadline: its reply is fetched about
// every kHidControlPollMs from the moment the request has gone out, and no
// fetch starts once kHidReplyTimeoutMs have passed. A fetch that fails (the
// system's own time-out of a control transfer, 5 s, is such a failure) is
// polled again like an empty one, so one fetch in progress at the deadline
// is all that can outlast it; only a device gone ends the exchange at once.
//
// Typical query: build the request in a zeroed buffer, SwapRequestWords if
// it carries words, ExchangeHidReport, and only on success SwapReplyWords
// before the words are read. A firmware chunk goes out with WriteHidReport
// followed by ReadHidAck.

#include <cstdint>

#include "platform/HidBackend.h"
#include "transport/HidReports.h"

constexpr int kHidReplyTimeoutMs = 10000;   // wait for a report of the exchange's own
constexpr int kHidMaxBusyReplies = 60000;   // busy replies of one exchange, at most
constexpr int kHidBusyLimitMs = 120000;     // one exchange with busy replies, from its request
constexpr int kHidControlPollMs = 1;        // pause before each fetch of a control reply
constexpr int kHidMaxDroppedReports = 64;   // waiting input reports read off before one request
constexpr int kHidReportsPerMs = 1;         // the most an interrupt pipe delivers (one report per 1-ms frame)
// Replies of other parameters passed over in one exchange, at most.
constexpr int kHidMaxPassedReplies = kHidReplyTimeoutMs * kHidReportsPerMs;

enum class HidError : uint8_t {
  None,
  NoDevice,        // no open interface was given
  WriteFailed,     // the request could not be sent
  ReadFailed,      // reading the reply failed on the link
  ShortReply,      // a reply too short to hold a status
  NoReply,         // no reply of the exchange's own within its deadline
  BusyTimeout,     // the device was still busy at the busy limit (time or count)
  DeviceFailed,    // the device answered with a failure status (see Status)
  Disconnected,    // the device was unplugged or restarted meanwhile
  UnknownCommand,  // control command not in g_hidControlCommands: nothing sent
  BadReply,        // control reply too long, malformed, wrong report id or echo,
                   // or one that stopped partway
};

class HidResult {
 public:
  HidResult() = default;
  explicit HidResult(HidError error, uint8_t status = 0) : m_error(error), m_status(status) {}

  bool Ok() const { return m_error == HidError::None; }
  explicit operator bool() const { return Ok(); }
  HidError Error() const { return m_error; }
  // The device's status byte of a DeviceFailed result.
  uint8_t Status() const { return m_status; }
  // The one rule of what counts as the device's answer to a request. True
  // when a reply of the request's own reached us: a good one (None), one
  // with a failure status (DeviceFailed), one too short to hold a status
  // (ShortReply), or a malformed control reply (BadReply). False for
  // everything else: the request was not sent (NoDevice, WriteFailed,
  // UnknownCommand), the link failed or the device left (ReadFailed,
  // Disconnected), or no reply of its own came within the deadline
  // (NoReply, BusyTimeout). Busy replies alone, and replies
  // that echo another parameter, however many, are no answer.
  bool Answered() const {
    return m_error == HidError::None || m_error == HidError::DeviceFailed || m_error == HidError::ShortReply ||
           m_error == HidError::BadReply;
  }

 private:
  HidError m_error = HidError::None;
  uint8_t m_status = 0;
};

// --- standard pair: 1023-byte request, 67-byte reply ---

// Writes the whole request once.
HidResult WriteHidReport(const HidHandle& device, const CHidRequest& request);
// Reads replies into a buffer of its own while the device answers busy;
// succeeds when the final status is 0. The reply content is discarded.
HidResult ReadHidAck(const HidHandle& device);
// Writes the request and reads the reply into reply (rules above). Byte 2 of
// reply is 0xFF before anything is read, so a reply that never comes reads
// as a failure; the reply stays in the caller's buffer in every case. Bytes
// past the end of a short reply are zero.
HidResult ExchangeHidReport(const HidHandle& device, const CHidRequest& request, CHidReply& reply);

// --- short pair: 65-byte reports both ways ---

HidResult WriteShortHidReport(const HidHandle& device, const CHidShortReport& request);
HidResult ReadShortHidAck(const HidHandle& device);
HidResult ExchangeShortHidReport(const HidHandle& device, const CHidShortReport& request,
                                 CHidShortReport& reply);

// --- control pair: 62-byte reports over the control pipe ---

// Sets request byte 1 to 60, sends the request as an output report and
// gathers the reply from input reports with id 2 (byte 1 of each = its data
// bytes, from its byte 2), fetched about every millisecond until the
// exchange's deadline. Succeeds on a reply of exactly the command's length
// + 2 with report id 2, the command echoed and status 0. reply is cleared
// first (byte 3 = 0xFF). A device gone ends the exchange (Disconnected); a
// fetch that fails otherwise is tried again. A reply that began but was not
// complete at the deadline is a BadReply; one that never began is NoReply,
// or ReadFailed when the last fetch failed.
HidResult ExchangeHidControlReport(const HidHandle& device, CHidControlReport& request,
                                   CHidControlReport& reply);
