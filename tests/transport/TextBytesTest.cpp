// Device texts to the program's UTF-8 and back.
#include <gtest/gtest.h>

#include <string>

#include "transport/TextBytes.h"

namespace {

std::string Utf8Of(const std::string& bytes, size_t max = 64) {
  return DecodeUtf8Bytes(reinterpret_cast<const uint8_t*>(bytes.c_str()), max);
}

TEST(TextBytes, Utf8FromADevice) {
  EXPECT_EQ(Utf8Of("Rider"), "Rider");
  EXPECT_EQ(Utf8Of("R\xC3\xBC" "d\xE2\x9C\x93"), "R\xC3\xBC" "d\xE2\x9C\x93");
  EXPECT_EQ(Utf8Of("ab", 1), "a");                           // at most max bytes
  EXPECT_EQ(Utf8Of(std::string("ab\0cd", 5)), "ab");         // up to the first zero byte
  // Malformed input never passes through.
  EXPECT_EQ(Utf8Of("a\xFF" "b"), "a\xEF\xBF\xBD" "b");          // invalid byte
  EXPECT_EQ(Utf8Of("a\xC3"), "a\xEF\xBF\xBD");                 // cut sequence
  EXPECT_EQ(Utf8Of("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");   // overlong '/'
  EXPECT_EQ(Utf8Of("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
  EXPECT_EQ(Utf8Of("\xE2\x9C" "x"), "\xEF\xBF\xBD\xEF\xBF\xBD" "x");
}

TEST(TextBytes, EightBitTextBothWays) {
  const uint8_t bytes[] = {'0', '4', 0xE9, 0x80, 0};
  EXPECT_EQ(Decode8BitBytes(bytes, sizeof bytes), "04\xC3\xA9\xE2\x82\xAC");

  uint8_t out[8] = {};
  EXPECT_EQ(Encode8Bit("04\xC3\xA9\xE2\x82\xAC\xE2\x9C\x93", out, sizeof out), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 5), "04\xE9\x80?");
  uint8_t small[3] = {};
  EXPECT_EQ(Encode8Bit("123456", small, sizeof small), 3u);  // never past the buffer
  EXPECT_EQ(Encode8Bit("\xFF", out, sizeof out), 1u);
  EXPECT_EQ(out[0], '?');
}

}  // namespace
