#pragma once
// The form of every request a simulated HID device takes, checked in one
// place before anything of the device (its own answers, handlers, firmware
// transfers) looks at the request.
//
// A real device takes only the output report its interface defines: one
// size and report id 1 per report family. A report of another size or id
// never reaches it: the write fails. Of the reports it takes, each command
// fixes some bytes (the control family's byte 1 = 60 and its table of
// commands, the finish's byte 2 = 0, a data chunk's length); a request that
// breaks them is refused with a failure status. Bytes a command does not use
// carry no meaning and are not looked at: hosts leave there whatever an
// earlier request left.
//
// What a request asks for (which parameter, how many words, which part) is
// judged by whoever answers it; it refuses with SimAnswer::Refused, and the
// device records that refusal like one of these.
//
// Extending: a later transfer protocol gives its commands their form with
// SetRule on the device's rules (SimHidDevice::Rules()).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// How a device speaks, and which parameter ids it keeps its state under.
enum class SimFamily {
  FeatureWord,  // 1023/67-byte reports; feature word 0x36, name 0x3C, speed dial 0x37..0x39
  ConfigWord,   // 1023/67-byte reports; configuration 0x04, name 0x1D, speed dial 0x5A..0x5C
  Standard,     // 1023/67-byte reports; version, address, state, revision only
  Short,        // 65-byte reports both ways, as Standard
  Control,      // 62-byte control reports; version, address, name 2, config 3, speed dial 5..7
};

// The status byte a device answers a request with that it refuses.
constexpr uint8_t kSimStatusRefused = 0x02;

enum class SimRefusalKind {
  kWriteFails,  // the report never reaches the device: the write fails
  kSilent,      // the device takes the report and never answers it
  kStatus,      // the device answers with kSimStatusRefused
};

struct SimRefusal {
  SimRefusalKind kind = SimRefusalKind::kStatus;
  std::string reason;
};

class SimRequestRules {
 public:
  // Why a request of one command breaks its form; nothing when it does not.
  using Rule = std::function<std::optional<std::string>(const std::vector<uint8_t>& request)>;

  // The rules every device of the family keeps.
  static SimRequestRules ForFamily(SimFamily family);

  // The size of the family's requests, and where their command byte lies.
  size_t RequestSize() const { return m_requestSize; }
  size_t CommandAt() const { return m_commandAt; }

  // Gives a command its form (replacing an earlier rule of that command).
  void SetRule(uint8_t command, Rule rule);

  // Nothing when the device takes the request; else how and why it refuses.
  std::optional<SimRefusal> Check(const std::vector<uint8_t>& request) const;

 private:
  size_t m_requestSize = 0;
  size_t m_commandAt = 1;
  bool m_control = false;
  std::map<uint8_t, Rule> m_rules;
};

// The refusals of one simulated device, in order. Each is also a failure of
// the running test unless the test announced it (SetExpected): a host that
// sends what a real device refuses fails whatever it makes of the refusal.
// Not locked: the device's own lock covers it.
class SimRefusalLog {
 public:
  void SetExpected(bool expected) { m_expected = expected; }
  const std::vector<std::string>& Entries() const { return m_entries; }
  // device names the device in the failure message ("HID device 3310").
  void Record(const std::string& device, const std::string& reason);

 private:
  bool m_expected = false;
  std::vector<std::string> m_entries;
};

// A short description of a request for refusal messages: "GET_PARAM 0x1D".
std::string DescribeRequest(const std::vector<uint8_t>& request, size_t commandAt);

}  // namespace sim
