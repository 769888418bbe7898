#include "text/Format.h"

#include <algorithm>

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

// How a language sets the marks and blanks that the program puts between the
// texts it joins. Every rule of joined texts reads it from here.
struct Writing {
  const char* labelSeparator;  // between a label and its value in one text
  const char* labelColon;      // at the end of a label
  const char* columnColon;     // alone, in a column of its own
  const char* stop;            // closes a sentence
  const char* sentenceGap;     // after a closed sentence, before the next
  const char* codesGap;        // before step codes set apart
  const char* countGap;        // before a count in parentheses
};

// Japanese and Chinese close their sentences with the full-width stop and
// set no blank after it; Japanese sets none beside kana and kanji either,
// and Korean attaches a parenthesis to the word before it.
const Writing& WritingOf(int nLanguage) {
  static constexpr Writing kDefault = {": ", ":", ":", ".", " ", " ", " "};
  static constexpr Writing kFrench = {"\u00A0: ", "\u00A0:", ":", ".", " ", " ", " "};
  static constexpr Writing kJapanese = {"\uFF1A", "\uFF1A", "\uFF1A", "\u3002", "", "", " "};
  static constexpr Writing kKorean = {": ", ":", ":", ".", " ", " ", ""};
  static constexpr Writing kChinese = {"\uFF1A", "\uFF1A", "\uFF1A", "\u3002", "", " ", " "};
  switch (UiLanguageIndex(nLanguage)) {
    case LANG_FRENCH: return kFrench;
    case LANG_JAPANESE: return kJapanese;
    case LANG_KOREAN: return kKorean;
    case LANG_CHINESE: return kChinese;
    default: return kDefault;
  }
}

std::string Joined(std::string_view first, std::string_view between, std::string_view second) {
  std::string text;
  text.reserve(first.size() + between.size() + second.size());
  text.append(first).append(between).append(second);
  return text;
}

}  // namespace

const char* LabelSeparator(int nLanguage) { return WritingOf(nLanguage).labelSeparator; }

const char* LabelColon(int nLanguage) { return WritingOf(nLanguage).labelColon; }

const char* ColumnColon(int nLanguage) { return WritingOf(nLanguage).columnColon; }

std::string KeepCodesTogether(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    shown += text[i];
    if (text[i] == ']' && i + 1 < text.size() && text[i + 1] == '[') shown += "\u2060";
  }
  return shown;
}

bool EndsSentence(std::string_view text) {
  for (std::string_view mark : {".", "?", "!", "\u3002", "\uFF0E", "\uFF1F", "\uFF01", "\u2026"}) {
    if (text.ends_with(mark)) return true;
  }
  return false;
}

std::string EndSentence(std::string_view sentence, int nLanguage) {
  if (EndsSentence(sentence)) return std::string(sentence);
  return Joined(sentence, WritingOf(nLanguage).stop, "");
}

std::string CloseLineAboveNotes(std::string_view line, int nLanguage) {
  // The last bracketed group, "[9]" or "[c]", after the words.
  const std::size_t open = line.rfind('[');
  const bool bCodes = line.ends_with("]") && open != std::string_view::npos && open + 2 < line.size() &&
                      std::all_of(line.begin() + std::ptrdiff_t(open) + 1, line.end() - 1, [](char c) {
                        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                      });
  return bCodes ? std::string(line) : EndSentence(line, nLanguage);
}

std::string SetApartCodes(std::string_view codes, int nLanguage) {
  return Joined(WritingOf(nLanguage).codesGap, codes, "");
}

std::string WithCount(std::string_view sentence, int nCount, int nLanguage) {
  return Joined(sentence, WritingOf(nLanguage).countGap, "(" + IntText(nCount) + ")");
}

std::string JoinSentences(std::string_view first, std::string_view second, int nLanguage, std::string_view codes) {
  if (second.empty()) return codes.empty() ? EndSentence(first, nLanguage) : Joined(first, codes, "");
  const Writing& w = WritingOf(nLanguage);
  const std::string between = EndsSentence(first) ? w.sentenceGap : Joined(w.stop, w.sentenceGap, "");
  const std::string line = Joined(first, between, second);
  return codes.empty() ? EndSentence(line, nLanguage) : line + std::string(codes);
}

std::string JoinAfterSentence(std::string_view sentence, std::string_view more, int nLanguage) {
  return JoinSentences(sentence, more, nLanguage);
}
