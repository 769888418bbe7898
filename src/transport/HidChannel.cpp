#include "transport/HidChannel.h"

#include <algorithm>

namespace {

using platform::IHidDevice;

HidResult Fail(HidError error) { return HidResult(error); }

// A read that failed (the device gone, or any other error) turned into the
// error it stands for.
HidResult ReadFailure(int n) {
  return Fail(n == platform::kHidGone ? HidError::Disconnected : HidError::ReadFailed);
}

// Reads off the input reports already waiting: replies the host stopped
// waiting for, or busy replies past the busy limit. Nothing goes to the
// device for it; a read that fails leaves the rest to the request.
void DropWaitingReports(IHidDevice& device) {
  uint8_t buf[CHidReply::kSize] = {};
  for (int k = 0; k < kHidMaxDroppedReports; ++k) {
    if (device.Read(buf, sizeof buf, 0) <= 0) return;
  }
}

HidResult WriteRequest(const HidHandle& device, const uint8_t* data, size_t size) {
  if (!device) return Fail(HidError::NoDevice);
  DropWaitingReports(*device);
  int n = device->Write(data, size);
  if (n == int(size)) return {};
  return Fail(n == platform::kHidGone ? HidError::Disconnected : HidError::WriteFailed);
}

// Reads one report into buf, waiting at most waitMs: the status byte is
// preset to 0xFF, and what a short reply did not deliver is zeroed so that
// nothing of an earlier reply is taken for part of this one.
int ReadOneReply(IHidDevice& device, uint8_t* buf, size_t size, long long waitMs) {
  buf[2] = HID_STATUS_NONE;
  int n = device.Read(buf, size, int(std::clamp<long long>(waitMs, 0, kHidReplyTimeoutMs)));
  if (n >= 3 && size_t(n) < size) std::fill(buf + n, buf + size, uint8_t(0));
  return n;
}

// The read side of every standard and short exchange, under the one
// deadline of the exchange (see the header). echo: the parameter id a
// reply of this request's own names in byte 3 (a parameter read), or -1
// when a reply names none.
HidResult ReadReply(IHidDevice& device, uint8_t* buf, size_t size, int echo) {
  const long long start = device.ClockMs();
  const long long busyEnd = start + kHidBusyLimitMs;
  long long replyEnd = start + kHidReplyTimeoutMs;
  int busyReplies = 0;
  int passedOver = 0;
  for (;;) {
    const long long end = std::min(replyEnd, busyEnd);
    const long long left = end - device.ClockMs();
    const int n = left < 0 ? platform::kHidNothing : ReadOneReply(device, buf, size, left);
    if (n == platform::kHidNothing) {
      // The deadline has come without a reply of the exchange's own.
      return Fail(busyReplies > 0 && end == busyEnd ? HidError::BusyTimeout : HidError::NoReply);
    }
    if (n < 0) return ReadFailure(n);
    if (n < 3) return Fail(HidError::ShortReply);
    if (buf[2] == HID_STATUS_BUSY) {
      if (++busyReplies > kHidMaxBusyReplies) return Fail(HidError::BusyTimeout);
      // Still working on it: the reply wait starts again from here.
      replyEnd = device.ClockMs() + kHidReplyTimeoutMs;
      continue;
    }
    if (buf[2] == HID_STATUS_OK && echo >= 0 && buf[3] != echo) {
      // Another parameter's reply, come late: an earlier request's. Nothing
      // of it stays in the caller's buffer.
      std::fill(buf + 3, buf + size, uint8_t(0));
      buf[2] = HID_STATUS_NONE;
      if (++passedOver > kHidMaxPassedReplies) return Fail(HidError::NoReply);
      continue;
    }
    if (buf[2] != HID_STATUS_OK) return HidResult(HidError::DeviceFailed, buf[2]);
    return {};
  }
}

// An exchange that ended without an answer of its own is told to the
// interface.
HidResult Noted(IHidDevice& device, HidResult result) {
  if (result.Error() == HidError::NoReply || result.Error() == HidError::BusyTimeout) device.NoteUnanswered();
  return result;
}

template <class Request, class Reply>
HidResult Exchange(const HidHandle& device, const Request& request, Reply& reply) {
  reply[2] = HID_STATUS_NONE;
  HidResult written = WriteRequest(device, request.Data(), Request::kSize);
  if (!written) return written;
  // A parameter's reply echoes the parameter: one that names another is an
  // earlier request's, come late.
  const int echo = request[1] == HIDCMD_GET_PARAM ? request[2] : -1;
  return Noted(*device, ReadReply(*device, reply.Data(), Reply::kSize, echo));
}

template <size_t N>
HidResult ReadAck(const HidHandle& device) {
  if (!device) return Fail(HidError::NoDevice);
  uint8_t buf[N] = {};
  return Noted(*device, ReadReply(*device, buf, N, -1));
}

}  // namespace

HidResult WriteHidReport(const HidHandle& device, const CHidRequest& request) {
  return WriteRequest(device, request.Data(), CHidRequest::kSize);
}

HidResult ReadHidAck(const HidHandle& device) { return ReadAck<CHidReply::kSize>(device); }

HidResult ExchangeHidReport(const HidHandle& device, const CHidRequest& request, CHidReply& reply) {
  return Exchange(device, request, reply);
}

HidResult WriteShortHidReport(const HidHandle& device, const CHidShortReport& request) {
  return WriteRequest(device, request.Data(), CHidShortReport::kSize);
}

HidResult ReadShortHidAck(const HidHandle& device) { return ReadAck<CHidShortReport::kSize>(device); }

HidResult ExchangeShortHidReport(const HidHandle& device, const CHidShortReport& request,
                                 CHidShortReport& reply) {
  return Exchange(device, request, reply);
}

HidResult ExchangeHidControlReport(const HidHandle& device, CHidControlReport& request,
                                   CHidControlReport& reply) {
  const int payload = HidControlReplyLength(request[2]);
  if (payload < 0) return Fail(HidError::UnknownCommand);

  request[1] = CHidControlReport::kRequestLength;
  const size_t expected = size_t(payload) + 2;  // command echo and status
  reply.Clear();
  reply[3] = HID_STATUS_NONE;
  if (!device) return Fail(HidError::NoDevice);
  if (!device->SetOutputReport(request.Data(), CHidControlReport::kSize)) {
    return Fail(HidError::WriteFailed);
  }

  const long long end = device->ClockMs() + kHidReplyTimeoutMs;
  size_t gathered = 0;
  bool bLastFetchFailed = false;
  do {
    device->Pause(kHidControlPollMs);
    CHidControlReport input;
    input[0] = HID_REPORT_ID_CONTROL_INPUT;
    const int n = device->GetInputReport(input.Data(), CHidControlReport::kSize);
    // A device gone answers nothing more; any other failed fetch is polled
    // again (a device may stall a fetch until its reply is ready).
    if (n == platform::kHidGone) return ReadFailure(n);
    bLastFetchFailed = n < 0;
    const size_t chunk = n > 0 ? input[1] : 0;
    if (chunk == 0) continue;  // nothing yet
    // A count beyond what the report holds, or beyond the reply, is not
    // copied.
    if (chunk > CHidControlReport::kMaxChunk || chunk + 2 > size_t(n) ||
        2 + gathered + chunk > CHidControlReport::kSize) {
      return Fail(HidError::BadReply);
    }
    if (gathered == 0) reply[0] = input[0];
    std::copy(input.Data() + 2, input.Data() + 2 + chunk, reply.Data() + 2 + gathered);
    gathered += chunk;
    reply[1] = uint8_t(gathered & 0xFF);
    if (gathered < expected) continue;
    if (gathered > expected) return Fail(HidError::BadReply);
    if (reply[0] != HID_REPORT_ID_CONTROL_INPUT || reply[2] != request[2]) {
      return Fail(HidError::BadReply);
    }
    if (reply[3] != HID_STATUS_OK) return HidResult(HidError::DeviceFailed, reply[3]);
    return {};
  } while (device->ClockMs() < end);
  if (gathered > 0) return Fail(HidError::BadReply);
  return Noted(*device, Fail(bLastFetchFailed ? HidError::ReadFailed : HidError::NoReply));
}
