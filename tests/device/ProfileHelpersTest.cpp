/*
 * Checks the stateless helpers around the device record: the FM frequency check, page titles, the
 * conversion between UTF-8 text and a device's 16-bit character words, and the index of a transmit
 * gain. The tests call the free functions directly with fixed inputs, so none depends on another.
 * The two word tests meet in a round trip, where TextToWords fills a buffer that WordsToText reads
 * back.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "device/DeviceProfile.h"
#include "text/TextTables.h"

TEST(FmFrequency, BoundsAreInclusiveAndTheRasterFollowsTheMinimum) {
  struct Case { int region, frequency, result; };
  // Region 1 takes 8750 and 8770 but not 8760, although 8760 is a multiple of 20 and 8750 is not:
  // steps count from the bottom of the band, not from 0. Range goes before raster, so 7599 in
  // region 0 is out of range rather than off raster.
  const Case cases[] = {
      {0, 7600, kFmFrequencyValid},      {0, 7599, kFmFrequencyOutOfRange},
      {0, 10800, kFmFrequencyValid},     {0, 10801, kFmFrequencyOutOfRange},
      {0, 7605, kFmFrequencyOffRaster},  {1, 8750, kFmFrequencyValid},
      {1, 8770, kFmFrequencyValid},      {1, 8760, kFmFrequencyOffRaster},
      {1, 10790, kFmFrequencyValid},     {1, 10800, kFmFrequencyOutOfRange},
      {2, 8755, kFmFrequencyOffRaster},  {2, 8760, kFmFrequencyValid},
      {3, 10770, kFmFrequencyValid},     {4, 10800, kFmFrequencyValid},
      {5, 9500, kFmFrequencyValid},      {5, 9510, kFmFrequencyOutOfRange},
      {5, 0, kFmFrequencyOutOfRange},    {1, -8750, kFmFrequencyOutOfRange},
      // A region value read from outside that no table has is reported, not looked up.
      {6, 8750, kFmRegionUnknown},       {-1, 8750, kFmRegionUnknown},
      {0x7FFFFFFF, 9000, kFmRegionUnknown},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckFmFrequency(c.region, c.frequency), c.result) << c.region << " " << c.frequency;
  // 5 is the last region and 6 the first unknown one, the same limit that the table above expects
  // of CheckFmFrequency.
  EXPECT_TRUE(IsValidFmRegion(5));
  EXPECT_FALSE(IsValidFmRegion(6));
}

TEST(PageTitle, KindsGiveTheirTitleInEveryLanguage) {
  EXPECT_EQ(GetPageTitle(1, 0), "Basic");
  EXPECT_EQ(GetPageTitle(2, 0), "Speed Dial");
  EXPECT_EQ(GetPageTitle(3, 0), "FM Radio");
  for (int language = 0; language < kUiLanguageCount; ++language) {
    EXPECT_EQ(GetPageTitle(1, language), g_strBasic[language]);
    EXPECT_EQ(GetPageTitle(2, language), g_strSpeedDial[language]);
    EXPECT_EQ(GetPageTitle(3, language), g_strFmRadio[language]);
    // The comparison with the table would also hold for an entry left empty, so the text itself is
    // checked too.
    EXPECT_FALSE(GetPageTitle(3, language).empty());
  }
  // Kinds outside 1 to 3 and languages outside the tables give an empty title instead of an index
  // past an array.
  EXPECT_EQ(GetPageTitle(0, 0), "");
  EXPECT_EQ(GetPageTitle(4, 0), "");
  EXPECT_EQ(GetPageTitle(1, 13), "");
  EXPECT_EQ(GetPageTitle(1, -1), "");
}

TEST(TextWords, DeviceWordsToText) {
  std::array<std::uint16_t, 20> words{};
  const char* name = "Rider";
  // 'R' (0x52) is stored as 0xAB52 and must still come out as 'R'.
  for (int i = 0; i < 5; ++i) words[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(0xAB00 | name[i]);
  std::string text = "old";
  EXPECT_EQ(WordsToText(text, words), 5);  // high bytes ignored
  EXPECT_EQ(text, "Rider");

  // With no zero word in the buffer, the text ends at its 20th word; a full buffer needs no
  // terminator.
  words.fill('7');
  EXPECT_EQ(WordsToText(text, words), 20);
  EXPECT_EQ(text, std::string(20, '7'));

  words.fill(0);
  words[0] = 0x00E9;  // Latin-1 e acute
  words[1] = 0x0100;  // low byte 0 ends the text
  words[2] = 'x';
  // The result counts device characters, not bytes: one word here, although its UTF-8 form takes
  // two bytes.
  EXPECT_EQ(WordsToText(text, words), 1);
  EXPECT_EQ(text, "\xC3\xA9");

  // A short buffer reads as zero-filled; nothing past it is read.
  const std::uint16_t two[] = {'O', 'K'};
  EXPECT_EQ(WordsToText(text, two), 2);
  EXPECT_EQ(text, "OK");
}

TEST(TextWords, TextToDeviceWords) {
  std::array<std::uint16_t, 20> words;
  // 0xFFFF marks every word beforehand, so a word the call leaves unwritten would show in the zero
  // checks below.
  words.fill(0xFFFF);
  // The result is in bytes, unlike that of WordsToText: 20 words of 2 bytes are 40.
  EXPECT_EQ(TextToWords(words, "+4930123456789012345678"), 40);  // 23 characters: cut at 20
  EXPECT_EQ(words[0], '+');
  EXPECT_EQ(words[19], '5');

  words.fill(0xFFFF);
  EXPECT_EQ(TextToWords(words, ""), 0);
  for (std::uint16_t w : words) EXPECT_EQ(w, 0);

  words.fill(0xFFFF);
  // Six UTF-16 units make 12 bytes, while the UTF-8 text is 9 bytes long; the words after them are
  // zeroed.
  EXPECT_EQ(TextToWords(words, "Caf\xC3\xA9 \xE2\x82\xAC"), 12);  // "Café €": UTF-16 units
  EXPECT_EQ(words[3], 0x00E9);
  EXPECT_EQ(words[5], 0x20AC);
  EXPECT_EQ(words[6], 0);

  // Round trip of a Latin-1 name through the device form.
  std::string back;
  TextToWords(words, "M\xC3\xBCller");
  EXPECT_EQ(WordsToText(back, words), 6);
  EXPECT_EQ(back, "M\xC3\xBCller");

  // Malformed UTF-8 stores a replacement character, never reads past the text.
  EXPECT_EQ(TextToWords(words, std::string_view("A\xE2\x82", 3)), 6);
  // The 6 bytes above are three words: 'A' and two more for the two bytes of the cut-off sequence.
  EXPECT_EQ(words[1], 0xFFFD);

  // A smaller buffer is never written past its end.
  std::array<std::uint16_t, 4> small{};
  EXPECT_EQ(TextToWords(small, "123456"), 8);
}

TEST(TransmitGain, ThreeChoices) {
  // Only 12 and 17 leave the middle choice. Other gains give index 1 and are not rounded to a
  // neighbour: 13 does not become 12.
  const struct { int gain, index; } cases[] = {{12, 0}, {15, 1}, {17, 2}, {0, 1}, {13, 1}, {-12, 1}};
  for (const auto& c : cases) EXPECT_EQ(RadioTransmitGainToIndex(c.gain), c.index) << c.gain;
}
