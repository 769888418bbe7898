#include "app/ChooserProtocol.h"

#include <sys/random.h>

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace {

constexpr std::string_view kChosen = "odm-chosen:";
constexpr std::string_view kCancelled = "odm-cancelled:";
constexpr std::size_t kTokenBytes = 16;

bool IsToken(std::string_view text) {
  if (text.size() != kTokenBytes * 2) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

std::optional<std::string> FromHex(std::string_view hex) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = digit(hex[i]);
    const int lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return std::nullopt;
    bytes += static_cast<char>(hi * 16 + lo);
  }
  return bytes;
}

// A whole decimal number within [nMin, nMax].
std::optional<long long> Number(std::string_view text, long long nMin, long long nMax) {
  long long n = 0;
  const char* const end = text.data() + text.size();
  const auto [next, error] = std::from_chars(text.data(), end, n);
  if (error != std::errc() || next != end || n < nMin || n > nMax) return std::nullopt;
  return n;
}

}  // namespace

std::string NewChooserToken() {
  unsigned char bytes[kTokenBytes];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n <= 0) return {};
    got += std::size_t(n);
  }
  return Hex(std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

std::vector<std::string> ChooserArguments(const ChooserRequest& request) {
  const FileChoice& c = request.choice;
  std::vector<std::string> args = {c.bSave ? "--save" : "--open", "--folder", c.folder, "--name", c.name,
                                   "--filter", c.filter, "--language", std::to_string(request.nLanguage),
                                   "--owner", std::to_string(request.nOwner), "--token", request.token};
  if (request.nTransientFor != 0) {
    args.insert(args.end(), {"--transient-for", std::to_string(request.nTransientFor)});
  }
  if (!request.over.Empty()) {
    const ChooserRect& r = request.over;
    args.insert(args.end(), {"--over", std::to_string(r.x) + "," + std::to_string(r.y) + "," +
                                           std::to_string(r.width) + "," + std::to_string(r.height)});
  }
  return args;
}

std::optional<ChooserRequest> ParseChooserArguments(const std::vector<std::string>& args) {
  ChooserRequest request;
  bool bMode = false, bOwner = false, bToken = false;
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--save" || a == "--open") {
      if (bMode) return std::nullopt;
      bMode = true;
      request.choice.bSave = a == "--save";
      continue;
    }
    if (i + 1 >= args.size()) return std::nullopt;
    for (const std::string& s : seen) {
      if (s == a) return std::nullopt;
    }
    seen.push_back(a);
    const std::string& value = args[++i];
    if (a == "--folder") {
      request.choice.folder = value;
    } else if (a == "--name") {
      request.choice.name = value;
    } else if (a == "--filter") {
      request.choice.filter = value;
    } else if (a == "--language") {
      const auto n = Number(value, 0, 1000);
      if (!n) return std::nullopt;
      request.nLanguage = static_cast<int>(*n);
    } else if (a == "--owner") {
      const auto n = Number(value, 1, 1LL << 31);
      if (!n) return std::nullopt;
      request.nOwner = static_cast<long>(*n);
      bOwner = true;
    } else if (a == "--token") {
      if (!IsToken(value)) return std::nullopt;
      request.token = value;
      bToken = true;
    } else if (a == "--transient-for") {
      const auto n = Number(value, 1, 0xFFFFFFFFLL);
      if (!n) return std::nullopt;
      request.nTransientFor = static_cast<unsigned long long>(*n);
    } else if (a == "--over") {
      long long v[4];
      std::size_t from = 0;
      for (int k = 0; k < 4; ++k) {
        const std::size_t comma = k < 3 ? value.find(',', from) : value.size();
        if (comma == std::string::npos) return std::nullopt;
        const auto n = Number(std::string_view(value).substr(from, comma - from), -1000000, 1000000);
        if (!n) return std::nullopt;
        v[k] = *n;
        from = comma + 1;
      }
      if (v[2] <= 0 || v[3] <= 0) return std::nullopt;
      request.over = {int(v[0]), int(v[1]), int(v[2]), int(v[3])};
    } else {
      return std::nullopt;
    }
  }
  if (!bMode || !bOwner || !bToken) return std::nullopt;
  return request;
}

std::string ChosenLine(const std::string& token, const std::string& path) {
  return std::string(kChosen) + token + ":" + Hex(path) + "\n";
}

std::string CancelledLine(const std::string& token) { return std::string(kCancelled) + token + "\n"; }

ChooserAnswer ChooserAnswerIn(const std::string& output, const std::string& token) {
  if (!IsToken(token)) return {};
  const std::string chosen = std::string(kChosen) + token + ":";
  const std::string cancelled = std::string(kCancelled) + token;
  ChooserAnswer answer;
  int nAnswers = 0;
  std::size_t from = 0;
  while (from < output.size()) {
    const std::size_t end = output.find('\n', from);
    if (end == std::string::npos) break;  // a line not ended is no answer
    const std::string_view line(output.data() + from, end - from);
    if (line == cancelled) {
      ++nAnswers;
      answer = {true, std::nullopt};
    } else if (line.substr(0, chosen.size()) == chosen) {
      ++nAnswers;
      const auto path = FromHex(line.substr(chosen.size()));
      answer = path && !path->empty() ? ChooserAnswer{true, *path} : ChooserAnswer{};
    }
    from = end + 1;
  }
  // The chooser answers once: more than one answer is no answer.
  return nAnswers == 1 ? answer : ChooserAnswer{};
}
