#include "text/Format.h"

#include "text/Language.h"

std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> args) {
  return FormatText(pattern, std::span<const std::string_view>(args.begin(), args.size()));
}

std::string FormatText(std::string_view pattern, const std::vector<std::string>& args) {
  const std::vector<std::string_view> views(args.begin(), args.end());
  return FormatText(pattern, std::span<const std::string_view>(views));
}

std::string FormatText(std::string_view pattern, std::span<const std::string_view> args) {
  std::string out;
  out.reserve(pattern.size() + 32);
  auto next = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c != '%' || i + 1 >= pattern.size()) {
      out.push_back(c);
      continue;
    }
    char k = pattern[i + 1];
    if (k == '%') {
      out.push_back('%');
      ++i;
    } else if (k == 's' || k == 'd') {
      if (next != args.end()) {
        out.append(*next);
        ++next;
      }
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string IntText(long long value) { return std::to_string(value); }

namespace {

// The colon of a language before a value in the same text and at the end of
// a label.
struct Colon {
  const char* separator;
  const char* end;
};

Colon ColonOf(int nLanguage) {
  switch (UiLanguageIndex(nLanguage)) {
    case LANG_FRENCH: return {"\u00A0: ", "\u00A0:"};
    case LANG_JAPANESE:
    case LANG_CHINESE: return {"\uFF1A", "\uFF1A"};
    default: return {": ", ":"};
  }
}

}  // namespace

const char* LabelSeparator(int nLanguage) { return ColonOf(nLanguage).separator; }

const char* LabelColon(int nLanguage) { return ColonOf(nLanguage).end; }

namespace {

bool WritesWithoutBlanks(int nLanguage) {
  const int l = UiLanguageIndex(nLanguage);
  return l == LANG_JAPANESE || l == LANG_CHINESE;
}

std::string Joined(std::string_view first, std::string_view between, std::string_view second) {
  std::string text;
  text.reserve(first.size() + between.size() + second.size());
  text.append(first).append(between).append(second);
  return text;
}

}  // namespace

bool EndsSentence(std::string_view text) {
  for (std::string_view mark : {".", "?", "!", "\u3002", "\uFF0E", "\uFF1F", "\uFF01", "\u2026"}) {
    if (text.ends_with(mark)) return true;
  }
  return false;
}

std::string EndSentence(std::string_view sentence, int nLanguage) {
  if (EndsSentence(sentence)) return std::string(sentence);
  return Joined(sentence, WritesWithoutBlanks(nLanguage) ? "\u3002" : ".", "");
}

std::string JoinSentences(std::string_view first, std::string_view second, int nLanguage, std::string_view codes) {
  if (second.empty()) return codes.empty() ? EndSentence(first, nLanguage) : Joined(first, codes, "");
  const bool bCjk = WritesWithoutBlanks(nLanguage);
  const std::string_view between = EndsSentence(first) ? (bCjk ? "" : " ") : (bCjk ? "\u3002" : ". ");
  const std::string line = Joined(first, between, second);
  return codes.empty() ? EndSentence(line, nLanguage) : line + std::string(codes);
}

std::string JoinAfterSentence(std::string_view sentence, std::string_view more, int nLanguage) {
  return JoinSentences(sentence, more, nLanguage);
}
