/*
 * Builds and applies the checks on the form of requests to simulated HID devices. ForFamily fixes
 * the report size, the position of the command byte and the first rules, SetRule adds or replaces
 * rules per command, and Check runs a request through them in order until one objects. A request
 * that fails gets a refusal carrying its kind and a readable reason, which SimRefusalLog keeps
 * and, unless refusals are expected, turns into a test failure.
 */
#include "support/sim/SimRequests.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "transport/HidReports.h"

namespace sim {
namespace {

std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

// Null for an unknown command, so that DescribeRequest can fall back to the number.
const char* CommandName(uint8_t command) {
  switch (command) {
    case HIDCMD_GET_VERSION: return "GET_VERSION";
    case HIDCMD_GET_ADDRESS: return "GET_ADDRESS";
    case HIDCMD_GET_PARAM: return "GET_PARAM";
    case HIDCMD_SET_PARAM: return "SET_PARAM";
    case HIDCMD_PART_BEGIN: return "PART_BEGIN";
    case HIDCMD_PART_DATA: return "PART_DATA";
    case HIDCMD_PART_END: return "PART_END";
    case HIDCMD_FINISH: return "FINISH";
    case HIDCMD_QUERY_READY: return "QUERY_READY";
    case HIDCMD_PART_DATA_LAST: return "PART_DATA_LAST";
    case HIDCMD_COMMIT_PARAM: return "COMMIT_PARAM";
    case HIDCMD_QUERY_STATE: return "QUERY_STATE";
    default: return nullptr;
  }
}

// The big-endian chunk length of a data request (bytes 2-3).
size_t ChunkLength(const std::vector<uint8_t>& request) { return (size_t(request[2]) << 8) | request[3]; }

// A data chunk announces minBytes..maxBytes bytes.
SimRequestRules::Rule ChunkRule(size_t minBytes, size_t maxBytes) {
  // The bounds are captured by value because the rule outlives this call inside m_rules. Bytes 2
  // and 3 can be read unchecked, since Check compares the size before it runs a rule.
  return [minBytes, maxBytes](const std::vector<uint8_t>& request) -> std::optional<std::string> {
    const size_t length = ChunkLength(request);
    if (length >= minBytes && length <= maxBytes) return std::nullopt;
    return "a chunk of " + std::to_string(length) + " bytes (" + std::to_string(minBytes) + " to " +
           std::to_string(maxBytes) + " are taken)";
  };
}

}  // namespace

SimRequestRules SimRequestRules::ForFamily(SimFamily family) {
  SimRequestRules rules;
  // The control family returns without rules per command: Check judges its commands by byte 1 and
  // the table of reply lengths instead.
  if (family == SimFamily::Control) {
    rules.m_requestSize = CHidControlReport::kSize;
    rules.m_commandAt = 2;
    rules.m_control = true;
    return rules;
  }
  const bool shortReports = family == SimFamily::Short;
  rules.m_requestSize = shortReports ? CHidShortReport::kSize : CHidRequest::kSize;
  rules.m_commandAt = 1;
  const size_t maxChunk = size_t(shortReports ? CHidShortReport::kMaxPartData : CHidRequest::kMaxPartData);
  rules.SetRule(HIDCMD_PART_DATA, ChunkRule(1, maxChunk));
  // Also the request that precedes an update, with no data at all.
  rules.SetRule(HIDCMD_PART_DATA_LAST, ChunkRule(0, maxChunk));
  rules.SetRule(HIDCMD_FINISH, [](const std::vector<uint8_t>& request) -> std::optional<std::string> {
    if (request[2] == 0) return std::nullopt;
    return "byte 2 is " + Hex(request[2]) + ", not 0";
  });
  // Byte 3 is the word count. Only zero is refused here; no upper limit is applied.
  rules.SetRule(HIDCMD_SET_PARAM, [](const std::vector<uint8_t>& request) -> std::optional<std::string> {
    if (request[3] != 0) return std::nullopt;
    return "no words to set";
  });
  return rules;
}

// In the control family a rule is reached only for a command that HidControlReplyLength knows,
// because Check refuses the others first.
void SimRequestRules::SetRule(uint8_t command, Rule rule) { m_rules[command] = std::move(rule); }

// The order matters: the size is settled first, so the later steps can index the request, and a
// wrong size or report id fails the write before the command is looked at. The first objection
// wins, and a command without a rule passes.
std::optional<SimRefusal> SimRequestRules::Check(const std::vector<uint8_t>& request) const {
  auto refuse = [&](SimRefusalKind kind, const std::string& why) {
    return SimRefusal{kind, DescribeRequest(request, m_commandAt) + ": " + why};
  };
  if (request.size() != m_requestSize) {
    return refuse(SimRefusalKind::kWriteFails, "a report of " + std::to_string(request.size()) +
                                                   " bytes; the interface takes " + std::to_string(m_requestSize));
  }
  if (request[0] != HID_REPORT_ID_REQUEST) {
    return refuse(SimRefusalKind::kWriteFails, "report id " + Hex(request[0]) + ", not 1");
  }
  const uint8_t command = request[m_commandAt];
  if (m_control) {
    // The length byte counts what follows it: a 62-byte report less the id and this byte leaves
    // 60.
    if (request[1] != CHidControlReport::kRequestLength) {
      return refuse(SimRefusalKind::kStatus, "byte 1 is " + std::to_string(request[1]) + ", not 60");
    }
    if (HidControlReplyLength(command) < 0) return refuse(SimRefusalKind::kStatus, "not a command of the control reports");
  }
  auto rule = m_rules.find(command);
  if (rule != m_rules.end()) {
    if (std::optional<std::string> why = rule->second(request)) return refuse(SimRefusalKind::kStatus, *why);
  }
  return std::nullopt;
}

// The entry is kept even when refusals are expected, so a test can still look at it. ADD_FAILURE
// is not fatal, so the caller carries on with the refusal.
void SimRefusalLog::Record(const std::string& device, const std::string& reason) {
  m_entries.push_back(reason);
  if (!m_expected) ADD_FAILURE() << "the simulated " << device << " refused " << reason;
}

// Check also calls this for reports of the wrong size, hence the length tests of its own. With
// commandAt 1, a one-byte report gives "a report of 1 bytes"; one that ends at the command byte
// gives the command alone.
std::string DescribeRequest(const std::vector<uint8_t>& request, size_t commandAt) {
  if (request.size() <= commandAt) return "a report of " + std::to_string(request.size()) + " bytes";
  const uint8_t command = request[commandAt];
  const char* name = CommandName(command);
  std::string text = name != nullptr ? std::string(name) : "command " + Hex(command);
  if ((command == HIDCMD_GET_PARAM || command == HIDCMD_SET_PARAM || command == HIDCMD_PART_BEGIN) &&
      request.size() > commandAt + 1) {
    text += " " + Hex(request[commandAt + 1]);
  }
  return text;
}

}  // namespace sim
