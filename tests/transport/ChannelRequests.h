#pragma once
// Requests of the standard pair as the channel's tests build them.

#include <cstdint>

#include "transport/HidReports.h"

// A standard request: report id 1, the command, bytes 2 and 3 (parameter or
// part id, word count), everything else zero.
inline CHidRequest MakeRequest(uint8_t command, uint8_t byte2 = 0, uint8_t byte3 = 0) {
  CHidRequest request;
  request.SetCommand(command);
  request[2] = byte2;
  request[3] = byte3;
  return request;
}
