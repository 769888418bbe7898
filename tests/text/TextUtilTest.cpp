// The one set of text rules every reader of files, devices and the update
// server uses: UTF-8, 8-bit text, numbers, server file names and addresses.
#include <gtest/gtest.h>

#include <string>

#include "text/TextUtil.h"

namespace {

TEST(TextUtil, Utf8IsWellFormedOrNot) {
  for (const char* good : {"", "Rider", "R\xC3\xBC" "d", "\xE2\x9C\x93", "\xF0\x9F\x8F\x8D", "\xEF\xBF\xBD",
                           "\xF4\x8F\xBF\xBF" /* U+10FFFF */}) {
    EXPECT_TRUE(IsValidUtf8(good)) << good;
  }
  EXPECT_TRUE(IsValidUtf8(std::string("a\0b", 3)));
  const char* const bad[] = {
      "\xFF",                // never a lead byte
      "\x80",                // a stray continuation byte
      "a\xC3",               // cut at the end
      "\xE2\x9C" "x",        // cut in the middle
      "\xC0\xAF",            // overlong '/'
      "\xE0\x80\xAF",        // overlong, three bytes
      "\xF0\x80\x80\xAF",    // overlong, four bytes
      "\xED\xA0\x80",        // a surrogate
      "\xF4\x90\x80\x80",    // past U+10FFFF
      "\xE9t\xE9",           // windows-1252 text
  };
  for (const char* text : bad) EXPECT_FALSE(IsValidUtf8(text)) << text;

  // What is not well formed never passes through: one U+FFFD per bad byte.
  EXPECT_EQ(ToValidUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(ToValidUtf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(ToValidUtf8("R\xC3\xBC" "d"), "R\xC3\xBC" "d");

  char32_t c = 0;
  EXPECT_EQ(DecodeUtf8("\xE2\x9C\x93!", c), 3u);
  EXPECT_EQ(c, U'\u2713');
  EXPECT_EQ(DecodeUtf8("", c), 0u);
  std::string out;
  AppendUtf8(out, U'\U0001F3CD');
  AppendUtf8(out, 0xD800);  // a surrogate is no character
  EXPECT_EQ(out, "\xF0\x9F\x8F\x8D\xEF\xBF\xBD");
}

TEST(TextUtil, EightBitTextIsTheWesternCodePage) {
  struct Case {
    unsigned char byte;
    const char* utf8;
  };
  const Case cases[] = {
      {'A', "A"},
      {0x80, "\xE2\x82\xAC"},  // euro sign
      {0x8A, "\xC5\xA0"},      // S with caron
      {0x93, "\xE2\x80\x9C"},  // left double quotation mark
      {0x9F, "\xC5\xB8"},      // Y with diaeresis
      {0xA0, "\xC2\xA0"},
      {0xE9, "\xC3\xA9"},      // e acute, as in Latin-1
      {0xFF, "\xC3\xBF"},
      {0x81, "\xEF\xBF\xBD"},  // undefined in the code page
      {0x9D, "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.byte));
    EXPECT_EQ(Windows1252ToUtf8(std::string(1, char(c.byte))), c.utf8);
    if (c.byte != 0x81 && c.byte != 0x9D) {
      char32_t cp = 0;
      DecodeUtf8(c.utf8, cp);
      EXPECT_EQ(Windows1252Byte(cp), c.byte) << "back to the same byte";
    }
  }
  EXPECT_EQ(Windows1252Byte(U'\u2713'), '?');
  EXPECT_EQ(Windows1252Byte(0x81), '?');  // a C1 control has no byte of its own
}

TEST(TextUtil, LeadingIntegers) {
  struct Case {
    const char* text;
    int value;
  };
  const Case cases[] = {
      {"42", 42},        {" \t42", 42},        {"+7", 7},           {"-7", -7},
      {"12abc", 12},     {"1.5", 1},           {"", 0},             {"abc", 0},
      {"-", 0},          {"- 5", 0},           {"v4", 0},           {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},        {"2147483648", 0},   {"99999999999999999999", 0},
      {"-2147483649", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(LeadingInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextUtil, ServerFileNames) {
  for (const char* good : {"a.img", "Wendle v1.2 (fr).img", "w:en.img", "caf\xC3\xA9.img", "setup.bin",
                           "OrvalisDeviceManager-1.5.tar.gz", "a", "odm_1.5~rc1.AppImage"}) {
    EXPECT_TRUE(IsSafeServerFileName(good)) << good;
  }
  for (const char* bad : {"", ".", "..", "../x", "a/b.img", "a\\b.img", "/etc/passwd", "x..img", "..hidden",
                          ".bashrc", "-rf", "a\nb", "tab\there", "del\x7F"}) {
    EXPECT_FALSE(IsSafeServerFileName(bad)) << bad;
  }
  EXPECT_TRUE(IsSafeServerFileName(std::string(255, 'a')));
  EXPECT_FALSE(IsSafeServerFileName(std::string(256, 'a')));
}

TEST(TextUtil, PercentEncoding) {
  EXPECT_EQ(PercentEncode("caf\xC3\xA9-_.~"), "caf%C3%A9-_.~");
  EXPECT_EQ(PercentEncode("a b#?%/:"), "a%20b%23%3F%25%2F%3A");
  EXPECT_EQ(PercentEncode(std::string("\0\xFF", 2)), "%00%FF");
}

// A sentence that starts with an inserted word gets its capital in every
// cased script the languages are written in; a letter without a single
// capital, and every other script, stay as they are.
TEST(TextUtil, TheFirstLetterOfASentenceIsACapital) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"less USB interface(s)", "Less USB interface(s)"},
      {"moins d'interfaces USB", "Moins d'interfaces USB"},
      {"ähnlich", "Ähnlich"},
      {"ÿ", "\u0178"},
      {"vähemmän", "Vähemmän"},
      {"čas", "Čas"},
      {"ěšč", "Ěšč"},
      {"świetnie", "Świetnie"},
      {"źle", "Źle"},
      {"łódź", "Łódź"},
      {"ňa", "Ňa"},
      {"ı", "I"},
      {"меньше USB-интерфейсов", "Меньше USB-интерфейсов"},
      {"ёлка", "Ёлка"},
      {"Less", "Less"},
      {"Ĳ", "Ĳ"},
      {"ß", "ß"},
      {"ĸ", "ĸ"},
      {"÷", "÷"},
      {"1 less", "1 less"},
      {"少ない", "少ない"},
      {"적은", "적은"},
      {"", ""},
      {"\xFFless", "\xFFless"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithCapitalFirst(c.text), c.expected) << c.text;
  // Every capital is a capital already.
  for (char32_t c : {U'A', U'Z', U'\u00C0', U'\u00DE', U'\u0100', U'\u0139', U'\u0179', U'\u0410', U'\u042F', U'\u0400'}) {
    EXPECT_EQ(CapitalLetter(c), c) << std::hex << std::uint32_t(c);
  }
}

}  // namespace
