/*
 * Turns a dialog request into command-line arguments and back, and writes and reads the NUL-ended
 * records that carry the answer. ParseChooserArguments takes what ChooserArguments produces, in
 * whatever order, and refuses the whole request on the first thing it does not know.
 * ChooserAnswerIn keeps no state between calls: it reads the whole channel text from the start
 * each time, so it can be called again as more arrives.
 */
#include "app/ChooserProtocol.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace {

constexpr std::string_view kShown = "shown";
constexpr std::string_view kChosen = "chosen:";
constexpr std::string_view kCancelled = "cancelled";

// A whole decimal number within [nMin, nMax].
std::optional<long long> Number(std::string_view text, long long nMin, long long nMax) {
  long long n = 0;
  const char* const end = text.data() + text.size();
  const auto [next, error] = std::from_chars(text.data(), end, n);
  // from_chars skips no blanks and takes no "+", and next must reach the end, so "", " 5" and
  // "12a" all fail, as does a number too large for long long.
  if (error != std::errc() || next != end || n < nMin || n > nMax) return std::nullopt;
  return n;
}

}  // namespace

std::vector<std::string> ChooserArguments(const ChooserRequest& request) {
  const FileChoice& c = request.choice;
  std::vector<std::string> args = {c.bSave ? "--save" : "--open", "--folder", c.folder, "--name", c.name,
                                   "--filter", c.filter, "--language", std::to_string(request.nLanguage)};
  // Zero and an empty frame are left out, as the parser refuses both; a missing option leaves the
  // default, which means none.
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
  bool bMode = false;
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--save" || a == "--open") {
      if (bMode) return std::nullopt;
      bMode = true;
      request.choice.bSave = a == "--save";
      continue;
    }
    // Options other than the mode need a value, so one standing last is refused.
    if (i + 1 >= args.size()) return std::nullopt;
    for (const std::string& s : seen) {
      if (s == a) return std::nullopt;
    }
    seen.push_back(a);
    // Stepping over the value here keeps a file named "--save" from being read as a mode.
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
    } else if (a == "--transient-for") {
      const auto n = Number(value, 1, 0xFFFFFFFFLL);
      if (!n) return std::nullopt;
      request.nTransientFor = static_cast<unsigned long long>(*n);
    } else if (a == "--over") {
      long long v[4];
      std::size_t from = 0;
      for (int k = 0; k < 4; ++k) {
        // The last part runs to the end of the text: "10,20,800,600" splits at 2, 5 and 9, while
        // in "1,2,3,4,5" the last part is "4,5", which Number refuses.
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
  if (!bMode) return std::nullopt;
  return request;
}

// The NUL is added as a char; as the literal "\0" it would add nothing.
std::string ShownRecord() { return std::string(kShown) + '\0'; }

std::string ChosenRecord(const std::string& path) { return std::string(kChosen) + path + '\0'; }

std::string CancelledRecord() { return std::string(kCancelled) + '\0'; }

ChooserAnswer ChooserAnswerIn(const std::string& channel) {
  ChooserAnswer answer;
  int nAnswers = 0;
  bool bOther = false;
  std::size_t from = 0;
  for (std::size_t nRecord = 0;; ++nRecord) {
    const std::size_t end = channel.find('\0', from);
    if (end == std::string::npos) break;  // a record not ended is none (yet)
    const std::string_view record(channel.data() + from, end - from);
    from = end + 1;
    // Only the first record may be "shown"; a later one counts as foreign and voids the answer.
    if (record == kShown && nRecord == 0) {
      answer.bShown = true;
    } else if (record == kCancelled) {
      ++nAnswers;
    } else if (record.substr(0, kChosen.size()) == kChosen && record.size() > kChosen.size()) {
      ++nAnswers;
      answer.chosen = std::string(record.substr(kChosen.size()));
    } else {
      bOther = true;
    }
  }
  // The chooser tells its dialog up, then answers once: anything else is
  // not its answer.
  answer.bAnswered = nAnswers == 1 && !bOther && from == channel.size();
  // Bytes after the last NUL also void the answer: "chosen:/a" without its NUL leaves from short
  // of the size. A cancel is bAnswered with chosen unset, and two answers leave no path behind.
  if (!answer.bAnswered) answer.chosen.reset();
  return answer;
}
