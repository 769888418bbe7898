#pragma once
// The HID report channel: every request the program sends to a device over
// its vendor-defined HID interface, and the reading of the device's reply.
//
// The functions run synchronously on the caller's thread. They own no
// interface: the caller passes an open HidHandle (an empty one fails with
// HidError::NoDevice) and keeps it; nothing here closes or reopens it.
//
// Every function returns a HidResult, true on success. On failure it tells
// why, and Answered() tells the two kinds of failure apart: the device
// answered and refused (a failure status) or answered something malformed,
// or no answer reached us at all (a time-out, a busy device that never
// finished, a transfer that failed on the link, a device that is gone).
//
// A reply that comes after its wait has run out stays in the driver's queue
// of input reports, where the next request would read it as its own: the
// reports waiting before a request goes out are read off first (at most
// kHidMaxDroppedReports), and a parameter's reply that echoes another
// parameter is passed over (at most kHidMaxLateReplies, each read with its
// own wait).
//
// Bounds: a reply read waits at most kHidReplyTimeoutMs; a device that keeps
// answering busy is read again at most kHidMaxBusyReplies times and for at
// most kHidBusyLimitMs, then the exchange fails with BusyTimeout. A control
// reply is polled at most kHidControlMaxPolls times, about 1 ms apart.
//
// Typical query: build the request in a zeroed buffer, SwapRequestWords if
// it carries words, ExchangeHidReport, and only on success SwapReplyWords
// before the words are read. A firmware chunk goes out with WriteHidReport
// followed by ReadHidAck.

#include <cstdint>

#include "platform/HidBackend.h"
#include "transport/HidReports.h"

constexpr int kHidReplyTimeoutMs = 10000;   // one reply read
constexpr int kHidMaxBusyReplies = 60000;   // busy replies read again, at most
constexpr int kHidBusyLimitMs = 120000;     // time a device may stay busy
constexpr int kHidControlMaxPolls = 10000;  // input-report polls of one control exchange
constexpr int kHidControlPollMs = 1;        // pause before each poll
constexpr int kHidMaxDroppedReports = 64;   // waiting input reports read off before one request
constexpr int kHidMaxLateReplies = 8;       // replies of other parameters passed over in one exchange

enum class HidError : uint8_t {
  None,
  NoDevice,        // no open interface was given
  WriteFailed,     // the request could not be sent
  ReadFailed,      // reading the reply failed on the link
  ShortReply,      // a reply too short to hold a status
  NoReply,         // no reply within kHidReplyTimeoutMs
  BusyTimeout,     // the device was still busy at the busy limit
  DeviceFailed,    // the device answered with a failure status (see Status)
  Disconnected,    // the device was unplugged or restarted meanwhile
  UnknownCommand,  // control command not in g_hidControlCommands: nothing sent
  PollTimeout,     // control reply incomplete after kHidControlMaxPolls polls
  BadReply,        // control reply too long, malformed, wrong report id or echo (a parameter
                   // reply: only other parameters echoed),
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
  // The device stopped answering (as opposed to answering with a failure).
  bool TimedOut() const {
    return m_error == HidError::NoReply || m_error == HidError::BusyTimeout ||
           m_error == HidError::PollTimeout;
  }
  // A reply reached us: a good one, one with a failure status, or a
  // malformed one. False when nothing did: the request was not sent, or no
  // reply came (time-out, I/O error, device gone).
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
// bytes, from its byte 2), polled about every millisecond. Succeeds on a
// reply of exactly the command's length + 2 with report id 2, the command
// echoed and status 0. reply is cleared first (byte 3 = 0xFF). A reply that
// began but was not complete at the poll limit is a BadReply; one that never
// began is a PollTimeout.
HidResult ExchangeHidControlReport(const HidHandle& device, CHidControlReport& request,
                                   CHidControlReport& reply);
