#pragma once
// Safe filling of printf-style text patterns.
//
// Patterns come from translation tables; they are never handed to printf.
// Supported slots: "%s" (next argument, as text) and "%d" (next argument,
// which callers pass already turned into text), "%%" (a literal "%").
// Anything else after a "%" is copied unchanged. Missing arguments leave
// an empty slot; surplus arguments are ignored. A "%" inside an argument is
// never interpreted.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> args);
std::string FormatText(std::string_view pattern, std::span<const std::string_view> args);
// The same with arguments gathered at run time.
std::string FormatText(std::string_view pattern, const std::vector<std::string>& args);

// Decimal text of a number, for "%d" slots.
std::string IntText(long long value);

// A status line put together from two texts closes its last sentence with
// the stop of the UI language ("."; in Japanese and Chinese "\u3002") unless
// the sentence ends with a mark of its own ("...", "?", a stop the text
// carries); bracketed step codes ("[9][8]") stand in the place of that stop.

// Two sentences of UI language nLanguage as one line: "first. second.", in
// Japanese and Chinese "first\u3002second\u3002" (the full-width full stop,
// no blank). codes, when given, follow the second sentence in place of its
// stop: "first. second[9][8]". A first sentence that is closed already is
// followed by a blank only (in Japanese and Chinese by nothing); an empty
// second sentence leaves the first alone, closed or followed by the codes.
std::string JoinSentences(std::string_view first, std::string_view second, int nLanguage,
                          std::string_view codes = {});

// A sentence that ends in its full stop, and the next sentence ("On
// updating firmware." "About to make backup firmware"): joined by a blank,
// in Japanese and Chinese directly, the line closed as JoinSentences closes
// it.
std::string JoinAfterSentence(std::string_view sentence, std::string_view more, int nLanguage);

// A sentence with its full stop: "sentence.", in Japanese and Chinese
// "sentence\u3002"; a sentence that ends with a stop of its own keeps it.
std::string EndSentence(std::string_view sentence, int nLanguage);

// A status line that notes follow on lines of their own ("Firmware updated
// successfully." above "The firmware version could not be read from the
// device."): closed as EndSentence closes it, unless it ends in bracketed
// step codes, which stand in the place of its stop ("...Cannot get
// status[9][8]").
std::string CloseLineAboveNotes(std::string_view line, int nLanguage);

// Step codes set apart from the words before them ("Cannot get status
// [50][c][8]"): after a blank, in Japanese directly (no blank beside kana
// and kanji).
std::string SetApartCodes(std::string_view codes, int nLanguage);

// text as a wrapping label shows it: step codes that follow one another
// ("[2][qb]") joined by a word joiner, so that a line never breaks between
// them.
std::string KeepCodesTogether(std::string_view text);

// A count in parentheses after the sentence it belongs to: "USB not match
// (1)", in Korean attached to the word before it ("USB가 일치하지
// 않습니다(1)").
std::string WithCount(std::string_view sentence, int nCount, int nLanguage);

// text ends with a mark that closes a sentence: ".", "?", "!", or their
// full-width forms.
bool EndsSentence(std::string_view text);

// What stands between a label and its value in UI language nLanguage: ": ",
// in French "\u00A0: " (a no-break space before the colon), in Japanese and
// Chinese the full-width "\uFF1A" with no blank.
const char* LabelSeparator(int nLanguage);
// The same colon at the end of a label whose value stands in a control of
// its own: ":", in French "\u00A0:", in Japanese and Chinese "\uFF1A".
const char* LabelColon(int nLanguage);
// The colon alone, in a column of its own between labels and their values:
// ":", in Japanese and Chinese "\uFF1A".
const char* ColumnColon(int nLanguage);
