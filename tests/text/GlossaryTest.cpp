// Every translation keeps to its language's glossary (src/text/lang/glossary):
// one word per term in every text of the language, the catalogue and the
// tables kept beside their modules alike; and texts the program joins use the
// language's punctuation.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/ShellTexts.h"
#include "device/DeviceProfile.h"
#include "device/SubPages.h"
#include "firmware/CameraCardPhase.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/UpdateOffer.h"
#include "firmware/UpdatePageTexts.h"
#include "firmware/UpdateWorker.h"
#include "restore/BackupInformation.h"
#include "restore/RestorePageTexts.h"
#include "settings/DeviceSettingTexts.h"
#include "settings/SettingsPagesTexts.h"
#include "text/Format.h"
#include "text/TextCatalog.h"
#include "text/TextUtil.h"
#include "text/Texts.h"
#include "transport/ChipWritesTexts.h"
#include "transport/DeviceRules.h"
#include "transport/RecognitionResult.h"
#include "transport/RecognitionTexts.h"

namespace {

struct Translation {
  int nLanguage;
  std::string where;
  std::string text;
};

// The tables of texts kept beside their modules.
struct Table {
  const char* name;
  std::span<const TextRow* const> rows;
};

std::vector<Table> ModuleTables() {
  return {{"ShellTexts", ShellTextRows()},
          {"FirmwareTexts", FirmwareTextRows()},
          {"UpdatePageTexts", UpdatePageTextRows()},
          {"RecognitionTexts", RecognitionTextRows()},
          {"DeviceRules", DeviceRulesTextRows()},
          {"DeviceSettingTexts", DeviceSettingTextRows()},
          {"SettingsPagesTexts", SettingsPagesTextRows()},
          {"RestorePageTexts", RestorePageTextRows()},
          {"ChipWritesTexts", ChipWritesTextRows()}};
}

// Every text of languages 1..12 that is a translation (texts kept as in
// English, such as fixed words and brand names, are not).
std::vector<Translation> EveryTranslation() {
  std::vector<Translation> all;
  const TextCatalog& catalog = TextCatalog::Program();
  for (std::size_t i = 0; i < kTextIdCount; ++i) {
    const auto id = static_cast<TextId>(i);
    for (int l = 1; l < kUiLanguageCount; ++l) {
      const std::string text = catalog.Text(id, l);
      if (catalog.HasText(id, l) && text != catalog.Text(id, LANG_ENGLISH)) all.push_back({l, TextIdName(id), text});
    }
  }
  for (const Table& table : ModuleTables()) {
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
      const TextRow& row = *table.rows[r];
      for (int l = 1; l < kUiLanguageCount; ++l) {
        if (std::string_view(row[l]) != row[LANG_ENGLISH]) {
          all.push_back({l, std::string(table.name) + " row " + std::to_string(r), row[l]});
        }
      }
    }
  }
  return all;
}

// The English text of every id and of every table kept beside a module.
std::vector<Translation> EveryEnglishText() {
  std::vector<Translation> all;
  const TextCatalog& catalog = TextCatalog::Program();
  for (std::size_t i = 0; i < kTextIdCount; ++i) {
    const auto id = static_cast<TextId>(i);
    all.push_back({LANG_ENGLISH, TextIdName(id), catalog.Text(id, LANG_ENGLISH)});
  }
  for (const auto& [name, rows] : ModuleTables()) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
      all.push_back({LANG_ENGLISH, std::string(name) + " row " + std::to_string(r), (*rows[r])[LANG_ENGLISH]});
    }
  }
  return all;
}

// Letters of words: ASCII letters and digits, and every byte of a non-ASCII
// character (enough for the Latin and Cyrillic scripts here).
bool IsWordByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x80 || (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z');
}

bool UsesWordSpaces(int nLanguage) {
  return nLanguage != LANG_JAPANESE && nLanguage != LANG_CHINESE && nLanguage != LANG_KOREAN;
}

// word stands in text as a word of its own (in languages written without
// spaces between words: anywhere).
bool ContainsWord(std::string_view text, std::string_view word, bool bWholeWords) {
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    if (!bWholeWords) return true;
    const bool bStart = at == 0 || !IsWordByte(text[at - 1]);
    const bool bEnd = at + word.size() == text.size() || !IsWordByte(text[at + word.size()]);
    if (bStart && bEnd) return true;
  }
  return false;
}

// The glossary's word for a term, and renderings that contradict it.
struct Term {
  int nLanguage;
  const char* term;
  std::vector<const char*> forbidden;
};

const Term kTerms[] = {
    {LANG_FRENCH, "device: appareil", {"périphérique", "périphériques", "dispositif"}},
    {LANG_FRENCH, "firmware: micrologiciel", {"firmware", "Firmware", "FIRMWARE"}},
    {LANG_FRENCH, "voice prompt: annonces vocales", {"messages vocaux", "invites vocales"}},
    {LANG_FRENCH, "settings: réglages", {"paramètres", "Paramètres"}},
    {LANG_GERMAN, "firmware: Firmware, also inside compounds", {"firmware"}},
    {LANG_GERMAN, "backup: Sicherung", {"Backup", "Back-up"}},
    {LANG_GERMAN, "voice prompt: Sprachansagen", {"Sprachhinweise", "Sprachmeldungen"}},
    {LANG_ITALIAN, "device: dispositivo", {"apparecchio", "apparecchi"}},
    {LANG_ITALIAN, "voice prompt: messaggi vocali", {"prompt vocali", "avvisi vocali"}},
    {LANG_SPANISH, "voice prompt: avisos de voz", {"indicaciones de voz", "mensajes de voz"}},
    {LANG_SPANISH, "device: dispositivo", {"aparato", "equipo"}},
    {LANG_DUTCH, "device: apparaat", {"toestel", "Toestel", "TOESTEL"}},
    {LANG_DUTCH, "backup: back-up", {"reservekopie"}},
    {LANG_DUTCH, "Medium: Middel", {"Gemiddeld", "gemiddeld"}},
    {LANG_RUSSIAN, "firmware: прошивка", {"микропрограмма", "микропрограммы", "микропрограммой"}},
    {LANG_RUSSIAN, "voice prompt: голосовые подсказки", {"голосовых сообщений", "голосовые сообщения"}},
    {LANG_FINNISH, "firmware: laiteohjelmisto", {"firmware", "Firmware"}},
    {LANG_FINNISH, "Medium: Keski", {"Keskitaso"}},
    {LANG_CZECH, "device: zařízení", {"přístroj", "přístroje", "PŘÍSTROJ"}},
    {LANG_POLISH, "device: urządzenie", {"sprzęt", "Sprzęt", "SPRZĘT"}},
    {LANG_POLISH, "firmware: oprogramowanie sprzętowe", {"firmware", "oprogramowanie układowe"}},
    {LANG_POLISH, "saved settings: zachowane ustawienia", {"zapisane ustawienia", "Zapisane ustawienia"}},
    {LANG_JAPANESE, "device: デバイス", {"機器", "装置"}},
    {LANG_JAPANESE, "voice prompt: 音声プロンプト", {"音声ガイド", "音声案内"}},
    {LANG_JAPANESE, "default value: 初期値", {"既定値"}},
    {LANG_KOREAN, "device: 장치", {"기기", "디바이스"}},
    {LANG_KOREAN, "voice prompt: 음성 안내", {"음성 프롬프트"}},
    {LANG_KOREAN, "Bluetooth: 블루투스", {"Bluetooth"}},
    {LANG_CHINESE, "device: 设备", {"装置"}},
    {LANG_CHINESE, "voice prompt: 语音提示", {"语音指示"}},
};

// Phrases where a forbidden word means something other than the term, with
// the reason; only the phrase itself is let through.
struct ContextualUse {
  int nLanguage;
  const char* phrase;
  const char* reason;
};

const ContextualUse kContextualUses[] = {
    {LANG_JAPANESE, "GPSアプリの音声案内", "the spoken directions of a phone's navigation app, not the headset's"},
    {LANG_CHINESE, "GPS 应用的语音指示", "the spoken directions of a phone's navigation app, not the headset's"},
    {LANG_KOREAN, "Bluetooth Capture Kit", "a product's name, kept in Latin letters"},
    {LANG_JAPANESE, "ルールファイル %s を", "a file path stands apart, so that it is read and copied whole"},
};

// text without the phrases its language lets through.
std::string WithoutContextualUses(std::string text, int nLanguage) {
  for (const ContextualUse& use : kContextualUses) {
    if (use.nLanguage != nLanguage) continue;
    const std::string_view phrase = use.phrase;
    for (std::size_t at = text.find(phrase); at != std::string::npos; at = text.find(phrase, at)) {
      text.replace(at, phrase.size(), "\n");
    }
  }
  return text;
}

TEST(Glossary, EveryTextOfALanguageUsesTheGlossaryWord) {
  const std::vector<Translation> all = EveryTranslation();
  ASSERT_GT(all.size(), 1000u);
  for (const Term& term : kTerms) {
    for (const Translation& t : all) {
      if (t.nLanguage != term.nLanguage) continue;
      const std::string text = WithoutContextualUses(t.text, t.nLanguage);
      for (const char* word : term.forbidden) {
        EXPECT_FALSE(ContainsWord(text, word, UsesWordSpaces(t.nLanguage)))
            << UiLanguageCode(t.nLanguage) << " " << t.where << " says \"" << word << "\" (" << term.term
            << "): " << t.text;
      }
    }
  }
}

// A phrase let through still stands in a text (an exception outlives no
// correction), and only its phrase is let through: the same word elsewhere
// in the text is still found.
TEST(Glossary, ContextualUsesAreCurrentAndNarrow) {
  const std::vector<Translation> all = EveryTranslation();
  for (const ContextualUse& use : kContextualUses) {
    bool bFound = false;
    for (const Translation& t : all) {
      bFound = bFound || (t.nLanguage == use.nLanguage && t.text.find(use.phrase) != std::string::npos);
    }
    EXPECT_TRUE(bFound) << UiLanguageCode(use.nLanguage) << " \"" << use.phrase << "\" (" << use.reason
                        << ") is in no text any more";
  }
  const std::string_view word = "音声案内";
  EXPECT_FALSE(ContainsWord(WithoutContextualUses("GPSアプリの音声案内", LANG_JAPANESE), word, false));
  EXPECT_TRUE(ContainsWord(WithoutContextualUses("GPSアプリの音声案内と、システムの音声案内", LANG_JAPANESE), word, false));
  EXPECT_TRUE(ContainsWord(WithoutContextualUses("GPSアプリの音声案内", LANG_CHINESE), word, false))
      << "a phrase is let through only in its language";
}

// --- punctuation ---

// The code point that starts at text[i] (no validation: the texts are
// checked for valid UTF-8 elsewhere).
char32_t CodePointAt(std::string_view text, std::size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  if (b < 0x80) return b;
  const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
  char32_t c = b & (0x3F >> extra);
  for (int k = 1; k <= extra && i + std::size_t(k) < text.size(); ++k) c = (c << 6) | (text[i + std::size_t(k)] & 0x3F);
  return c;
}

bool IsCjk(char32_t c) { return (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF); }

// An ordinary space inside French guillemets, at text[i].
std::vector<std::string> GuillemetSpaceFaults(std::string_view text, std::size_t i) {
  std::vector<std::string> faults;
  if (text.substr(i).starts_with("«") && text.substr(i + 2).starts_with(" ")) {
    faults.push_back("an ordinary space after \"«\"");
  }
  if (text.substr(i).starts_with("»") && text.substr(0, i).ends_with(" ")) {
    faults.push_back("an ordinary space before \"»\"");
  }
  return faults;
}

// Faults of text against the punctuation of nLanguage: French sets a no-break
// space before ":", ";", "?" and "!" and inside « »; Japanese and Chinese sentences use the
// full-width marks, so no ASCII mark and no ". " follows a CJK character, and
// no blank follows a full-width mark.
std::vector<std::string> PunctuationFaults(std::string_view text, int nLanguage) {
  std::vector<std::string> faults;
  const std::string_view nbsp = "\u00A0", narrowNbsp = "\u202F";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (nLanguage == LANG_FRENCH) {
      const bool bEndsClause = i + 1 == text.size() || text[i + 1] == ' ' || text[i + 1] == '\n';
      const bool bMark = c == '?' || c == '!' || ((c == ':' || c == ';') && bEndsClause);
      const std::string_view before = text.substr(0, i);
      if (bMark && !before.ends_with(nbsp) && !before.ends_with(narrowNbsp)) {
        faults.push_back(std::string("no no-break space before \"") + c + "\"");
      }
      for (std::string& fault : GuillemetSpaceFaults(text, i)) faults.push_back(std::move(fault));
    }
    if (nLanguage == LANG_JAPANESE || nLanguage == LANG_CHINESE) {
      if ((c == ',' || c == ':' || c == ';' || c == '?' || c == '!' ||
           (c == '.' && i + 1 < text.size() && text[i + 1] == ' ')) &&
          i > 0) {
        std::size_t start = i - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        if (IsCjk(CodePointAt(text, start))) faults.push_back(std::string("ASCII \"") + c + "\" after a CJK character");
      }
      for (std::string_view mark : {"\u3002", "\uFF0C", "\uFF1A", "\uFF1F", "\uFF01", "\u3001"}) {
        if (text.substr(i).starts_with(mark) && i + mark.size() < text.size() && text[i + mark.size()] == ' ') {
          faults.push_back("a blank after a full-width mark");
        }
      }
    }
  }
  return faults;
}

TEST(Glossary, PunctuationMarksOfEachLanguage) {
  // The rule itself, on a few samples.
  EXPECT_TRUE(PunctuationFaults("Version actuelle\u00A0: v", LANG_FRENCH).empty());
  EXPECT_EQ(PunctuationFaults("Version actuelle : v", LANG_FRENCH).size(), 1u);
  EXPECT_EQ(PunctuationFaults("Voulez-vous continuer?", LANG_FRENCH).size(), 1u);
  EXPECT_EQ(PunctuationFaults("l'option « Intercom »", LANG_FRENCH).size(), 2u);
  EXPECT_TRUE(PunctuationFaults("l'option «\u00A0Intercom\u202F»", LANG_FRENCH).empty());
  EXPECT_TRUE(PunctuationFaults("%d/%m/%Y %H:%M:%S", LANG_FRENCH).empty());
  EXPECT_EQ(PunctuationFaults("最新版本: v1.0", LANG_CHINESE).size(), 1u);
  EXPECT_EQ(PunctuationFaults("失敗しました. 次へ", LANG_JAPANESE).size(), 1u);
  EXPECT_TRUE(PunctuationFaults("1. USBケーブル", LANG_JAPANESE).empty());
  EXPECT_EQ(PunctuationFaults("更新しています。 確認", LANG_JAPANESE).size(), 1u);

  for (const Translation& t : EveryTranslation()) {
    for (const std::string& fault : PunctuationFaults(t.text, t.nLanguage)) {
      ADD_FAILURE() << UiLanguageCode(t.nLanguage) << " " << t.where << ": " << fault << ": " << t.text;
    }
  }
}

// --- blanks and parentheses beside kana, kanji and hanzi ---

std::u32string CodePoints(std::string_view text) {
  std::u32string points;
  for (std::size_t i = 0; i < text.size(); ++i) {
    points.push_back(CodePointAt(text, i));
    while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
  }
  return points;
}

// Kana, kanji and hanzi (not the full-width marks).
bool IsCjkLetter(char32_t c) {
  return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xFF66 && c <= 0xFF9F);
}

bool IsAsciiLetterOrDigit(char32_t c) { return c < 0x80 && IsWordByte(static_cast<char>(c)); }

// Faults of a Japanese text: Latin words, numbers, slots and bracketed button
// words join kana and kanji without a blank (a blank outside a parenthesis
// is the parenthesis rule's own).
std::vector<std::string> JapaneseBlankFaults(std::string_view text) {
  const std::u32string c = CodePoints(text);
  std::vector<std::string> faults;
  for (std::size_t i = 1; i + 1 < c.size(); ++i) {
    if (c[i] != U' ') continue;
    const bool bLatinBefore = IsAsciiLetterOrDigit(c[i - 1]) || c[i - 1] == U']' || c[i - 1] == U'™';
    const bool bLatinAfter = IsAsciiLetterOrDigit(c[i + 1]) || c[i + 1] == U'%' || c[i + 1] == U'[';
    if ((bLatinBefore && IsCjkLetter(c[i + 1])) || (IsCjkLetter(c[i - 1]) && bLatinAfter)) {
      faults.push_back("a blank between a Latin word or slot and kana or kanji");
    }
  }
  return faults;
}

// Faults of a Japanese or Chinese text: parentheses are ASCII with a blank
// outside them.
std::vector<std::string> ParenthesisFaults(std::string_view text) {
  const std::u32string c = CodePoints(text);
  std::vector<std::string> faults;
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (c[i] == U'（' || c[i] == U'）') faults.push_back("a full-width parenthesis");
    if (c[i] == U'(' && i > 0 && IsCjkLetter(c[i - 1])) faults.push_back("no blank before \"(\"");
    if (c[i] == U')' && i + 1 < c.size() && IsCjkLetter(c[i + 1])) faults.push_back("no blank after \")\"");
  }
  return faults;
}

TEST(Glossary, BlanksAndParenthesesBesideKanaAndHanzi) {
  struct Case {
    std::string_view text;
    std::size_t nBlankFaults;
    std::size_t nParenthesisFaults;
  } const cases[] = {
      {"%sの新しいバージョン", 0, 0},
      {"%s の新しいバージョン", 1, 0},
      {"[%s] ボタンを押してください", 1, 0},
      {"USB が一致しません", 1, 0},
      {"デバイスの %s", 1, 0},
      {"CH 1 (共通)", 0, 0},
      {"PLC (パケットロス隠蔽) アルゴリズム", 0, 0},
      {"テクニカルサポート（%s）に", 0, 2},
      {"テクニカルサポート(%s)に", 0, 2},
      {"文件 (下载地址：%s)，然后", 0, 0},
      {"1. 製品の電源を切り", 0, 0},
      // Step codes follow kana directly.
      {"USBインターフェースが少ない [2]", 1, 0},
      {"ステータスを取得できません[50][c][8]。", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JapaneseBlankFaults(c.text).size(), c.nBlankFaults) << c.text;
    EXPECT_EQ(ParenthesisFaults(c.text).size(), c.nParenthesisFaults) << c.text;
  }
  EXPECT_TRUE(JapaneseBlankFaults(WithoutContextualUses("ルールファイル %s をインストール", LANG_JAPANESE)).empty());

  for (const Translation& t : EveryTranslation()) {
    if (t.nLanguage != LANG_JAPANESE && t.nLanguage != LANG_CHINESE) continue;
    std::vector<std::string> faults = ParenthesisFaults(t.text);
    if (t.nLanguage == LANG_JAPANESE) {
      for (std::string& fault : JapaneseBlankFaults(WithoutContextualUses(t.text, t.nLanguage))) {
        faults.push_back(std::move(fault));
      }
    }
    for (const std::string& fault : faults) {
      ADD_FAILURE() << UiLanguageCode(t.nLanguage) << " " << t.where << ": " << fault << ": " << t.text;
    }
  }
}

// --- tenses ---

// Words of a Spanish text in the preterite: a verb ending in -ó, -aron or
// -ieron, or one of the irregular forms.
std::vector<std::string> PreteriteWords(std::string_view text) {
  static const std::string_view kIrregular[] = {"pudo", "pudieron", "fue", "fueron", "hizo", "hicieron",
                                                "tuvo", "tuvieron", "dio",  "dieron",  "hubo", "puso",
                                                "quiso", "supo",   "dijo", "estuvo", "vino"};
  std::vector<std::string> words;
  for (std::size_t i = 0; i < text.size();) {
    if (!IsWordByte(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && IsWordByte(text[end])) ++end;
    std::string word(text.substr(i, end - i));
    i = end;
    if (word[0] >= 'A' && word[0] <= 'Z') word[0] = static_cast<char>(word[0] - 'A' + 'a');
    const bool bRegular = (word.size() > 3 && word.ends_with("ó")) || word.ends_with("aron") || word.ends_with("ieron");
    if (bRegular || std::find(std::begin(kIrregular), std::end(kIrregular), word) != std::end(kIrregular)) {
      words.push_back(word);
    }
  }
  return words;
}

// What has just happened is told in the present perfect in Spanish.
TEST(Glossary, SpanishTellsWhatHasHappenedInThePresentPerfect) {
  EXPECT_EQ(PreteriteWords("Se encontró el dispositivo, pero no responde"), std::vector<std::string>{"encontró"});
  EXPECT_EQ(PreteriteWords("No se pudo leer del dispositivo"), std::vector<std::string>{"pudo"});
  EXPECT_EQ(PreteriteWords("Fue imposible; los servidores fallaron"), (std::vector<std::string>{"fue", "fallaron"}));
  EXPECT_TRUE(PreteriteWords("Se ha encontrado el dispositivo. No se ha podido leer. Los avisos de voz").empty());
  EXPECT_TRUE(PreteriteWords("la versión, la función «%s», el botón [%s]").empty());

  for (const Translation& t : EveryTranslation()) {
    if (t.nLanguage != LANG_SPANISH) continue;
    for (const std::string& word : PreteriteWords(t.text)) {
      ADD_FAILURE() << "es " << t.where << " says \"" << word << "\" (the preterite): " << t.text;
    }
  }
}

// A text written in English, shown in another language on purpose (some
// help texts have only English wordings): ASCII, English quotes and marks.
bool IsEnglishText(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = CodePointAt(text, i);
    if (c >= 0x80 && c != U'“' && c != U'”' && c != U'’' && c != U'™' && c != U'–') return false;
    while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
  }
  return true;
}

// The one pair of quotation marks each glossary gives its language (Finnish
// opens and closes with the same mark).
struct Marks {
  int nLanguage;
  std::vector<std::string_view> own;
};

const Marks kMarks[] = {
    {LANG_FRENCH, {"«", "»"}},  {LANG_GERMAN, {"„", "“"}},  {LANG_ITALIAN, {"“", "”"}},
    {LANG_JAPANESE, {"「", "」"}}, {LANG_KOREAN, {"“", "”"}},  {LANG_SPANISH, {"«", "»"}},
    {LANG_DUTCH, {"‘", "’"}},  {LANG_RUSSIAN, {"«", "»"}},  {LANG_CHINESE, {"“", "”"}},
    {LANG_FINNISH, {"”"}},     {LANG_CZECH, {"„", "“"}},   {LANG_POLISH, {"„", "”"}},
};

const std::string_view kEveryMark[] = {"«", "»", "„", "“", "”", "‘", "’", "「", "」", "『", "』"};

// Names and quoted speech stand in the one pair of quotation marks each
// glossary gives; a mark of another language's pair is a fault (the closing
// single quote doubles as an apostrophe, so only Dutch reserves it).
TEST(Glossary, QuotationMarksOfEachLanguage) {
  EXPECT_TRUE(IsEnglishText("goes into “deep sleep” mode"));
  EXPECT_FALSE(IsEnglishText("Kun toiminto ”%s” on käytössä"));
  for (const Marks& marks : kMarks) {
    std::vector<std::string_view> foreign;
    for (std::string_view mark : kEveryMark) {
      const bool bOwn = std::find(marks.own.begin(), marks.own.end(), mark) != marks.own.end();
      if (!bOwn && (mark != "’" || marks.nLanguage == LANG_DUTCH)) foreign.push_back(mark);
    }
    for (const Translation& t : EveryTranslation()) {
      if (t.nLanguage != marks.nLanguage || IsEnglishText(t.text)) continue;
      for (std::string_view mark : foreign) {
        EXPECT_EQ(t.text.find(mark), std::string::npos)
            << UiLanguageCode(t.nLanguage) << " " << t.where << " quotes with \"" << mark << "\": " << t.text;
      }
    }
  }
}

// Faults of text against a pair of quotation marks: each opening mark is
// closed by its own closing mark before any other mark or ASCII double quote.
std::vector<std::string> UnclosedQuoteFaults(std::string_view text, std::string_view open, std::string_view close) {
  std::vector<std::string> faults;
  for (std::size_t at = text.find(open); at != std::string_view::npos; at = text.find(open, at + open.size())) {
    const std::size_t from = at + open.size();
    std::size_t next = text.find('"', from);
    std::string_view found = "\"";
    for (std::string_view mark : kEveryMark) {
      const std::size_t where = text.find(mark, from);
      if (where < next) {
        next = where;
        found = mark;
      }
    }
    if (next == std::string_view::npos || found != close) {
      faults.push_back(std::string(open) + " not closed by " + std::string(close) + ": " +
                       std::string(text.substr(at, 60)));
    }
  }
  return faults;
}

// The glossaries' own examples follow the rules they give: every opening
// mark closed by its pair, and French guillemets holding no-break spaces.
TEST(Glossary, TheGlossariesWriteTheirExamplesWithTheirOwnMarks) {
  EXPECT_EQ(UnclosedQuoteFaults("takes „die %s\" (every", "„", "“").size(), 1u);
  EXPECT_EQ(UnclosedQuoteFaults("„Stufe 1", "„", "“").size(), 1u);
  EXPECT_TRUE(UnclosedQuoteFaults("„Stufe 1“, \"Level 1\"", "„", "“").empty());
  EXPECT_EQ(GuillemetSpaceFaults("« Niveau 1\u00A0»", 0).size(), 1u);

  for (const Marks& marks : kMarks) {
    const std::string code = UiLanguageCode(marks.nLanguage);
    std::ifstream in(std::string(ODM_GLOSSARY_DIR) + "/" + code + ".md");
    ASSERT_TRUE(in) << code << ".md is not in " << ODM_GLOSSARY_DIR;
    std::stringstream read;
    read << in.rdbuf();
    const std::string text = read.str();
    std::vector<std::string> faults;
    if (marks.own.size() == 2) faults = UnclosedQuoteFaults(text, marks.own[0], marks.own[1]);
    if (marks.nLanguage == LANG_FRENCH) {
      for (std::size_t i = 0; i < text.size(); ++i) {
        for (const std::string& fault : GuillemetSpaceFaults(text, i)) {
          faults.push_back(fault + ": " + text.substr(i < 20 ? 0 : i - 20, 50));
        }
      }
    }
    for (const std::string& fault : faults) ADD_FAILURE() << code << ".md: " << fault;
  }
}

// Texts the program puts together from parts follow the same rules, and a
// label it joins to a value uses the separator of the language's own labels.
TEST(Glossary, JoinedTextsUseTheLanguagesPunctuation) {
  for (int l = 0; l < kUiLanguageCount; ++l) {
    const std::string separator = LabelSeparator(l);
    for (const std::string& label : {GetStrCurrentVersion(l), GetStrNewVersion(l)}) {
      EXPECT_TRUE(label.ends_with(separator + "v")) << UiLanguageCode(l) << ": " << label;
    }
    const std::string latest = FormatLatestVersionLabel(0x6010, {3, 1, 0, 2}, false, "w.img", l);
    EXPECT_EQ(latest, GetStrLatestVersion(l) + separator + "v3.1.2 (w.img)");

    // Status lines: a failure and its reason, a running operation and its
    // step.
    const std::string joined[] = {latest,
                                  GetStrSettingsNotRead(kUnreadConfiguration | kUnreadFmRadio, l),
                                  GetStrHidAccessDenied(l),
                                  GetStrPressRestoreAfterLanguage(l),
                                  JoinSentences(GetStrOperationFailed(2, 0, l), GetStrCannotOpenUsb(l), l),
                                  JoinAfterSentence(GetStrOperationRunning(3, 0, l), GetStrDownloadingLatest(l), l)};
    for (const std::string& text : joined) {
      for (const std::string& fault : PunctuationFaults(text, l)) {
        ADD_FAILURE() << UiLanguageCode(l) << ": " << fault << ": " << text;
      }
    }

    // The restore page's labels on each tab of a headset and of the radio
    // model (its time-out label has a blank before the colon), the version
    // alone and with the voice-prompt choice (the FM presets are columns of
    // numbers).
    for (int nModel : {0x5040, 0x5210}) {
      CDeviceProfile archived;
      archived.m_nModel = nModel;
      archived.m_nVersionMajor = 4;
      archived.m_nVersionMinor = 3;
      for (int nTab : {kSubPageDeviceSettings, kSubPageSpeedDial, kSubPageFmRadio}) {
        for (int nItems : {0, 2}) {
          const BackupInformation info = MakeBackupInformation({nModel, nTab, l, nItems, &archived, nullptr});
          std::vector<std::string> labels = {info.versionLabel, info.dateLabel};
          for (const BackupInfoPair& pair : info.pairs) {
            if (pair.bWritten && !pair.bLabelLeft) labels.push_back(pair.label);
          }
          for (const std::string& label : labels) {
            for (const std::string& fault : PunctuationFaults(label, l)) {
              ADD_FAILURE() << UiLanguageCode(l) << " restore page of " << nModel << ": " << fault << ": " << label;
            }
          }
        }
      }
    }
  }
  EXPECT_STREQ(LabelSeparator(-1), ": ");
  EXPECT_STREQ(LabelSeparator(LANG_FRENCH), "\u00A0: ");
  EXPECT_STREQ(LabelSeparator(LANG_CHINESE), "\uFF1A");
}

// --- status lines joined from two texts ---

struct JoinedLine {
  std::string where;
  std::string text;
};

// Every status line the program puts together from a heading and a reason
// (or a step, or a guide), in language l, through the functions that join
// them: the failures of every page with every reason, with and without step
// codes, the camera's card steps, the running steps, and the successes and
// modes followed by the next page's guide.
std::vector<JoinedLine> JoinedStatusLines(int l) {
  using Text = std::string (*)(int);
  struct Named {
    const char* name;
    std::function<std::string(int)> text;
  };
  const Named reasons[] = {
      {"NoBackupFirmware", GetStrNoBackupFirmware},
      {"NoBackupOnServer", GetStrNoBackupOnServer},
      {"CannotGetStatus", GetStrCannotGetStatus},
      {"FirmwareCorrupted", GetStrFirmwareCorrupted},
      {"FirmwareNotFor", [](int i) { return GetStrFirmwareNotFor(0x4D10, i); }},
      {"CannotGetDevice", GetStrCannotGetDevice},
      {"CannotConnectServer", GetStrCannotConnectServer},
      {"CannotOpenFile", GetStrCannotOpenFile},
      {"FirmwareFileNotOnServer", GetStrFirmwareFileNotOnServer},
      {"FirmwareFileRefused", [](int i) { return GetStrFirmwareFileRefused(403, i); }},
      {"FirmwareFileEmpty", GetStrFirmwareFileEmpty},
      {"FirmwareFileNotSent", GetStrFirmwareFileNotSent},
      {"FirmwareFileBrokenOff", GetStrFirmwareFileBrokenOff},
      {"FirmwareFileTooLarge", GetStrFirmwareFileTooLarge},
      {"ListNotOnServer", GetStrListNotOnServer},
      {"ListEmpty", GetStrListEmpty},
      {"ListNotSent", GetStrListNotSent},
      {"ListRefused", [](int i) { return GetStrListRefused(403, i); }},
      {"ListBrokenOff", GetStrListBrokenOff},
      {"ListTooLarge", GetStrListTooLarge},
      {"UsbNotMatchCount", [](int i) { return GetStrUsbNotMatchCount(1, i); }},
      {"CannotUpdate", GetStrCannotUpdate},
      {"NotFirmwareFile", GetStrNotFirmwareFile},
      {"UpdateNotSupported", GetStrUpdateNotSupported},
      {"UpdateNotSupportedOnSystem", GetStrUpdateNotSupportedOnSystem},
      {"ChipWritesNotEnabled", GetStrChipWritesNotEnabled},
      {"CheckSdCard", GetStrCheckSdCard},
      {"CameraUpdateFailed", GetStrCameraUpdateFailed},
      {"NotRecognizedDevice", GetStrNotRecognizedDevice},
      {"CannotOpenUsb", GetStrCannotOpenUsb},
      {"DeviceSilent", GetStrDeviceSilent},
      {"DeviceNotReadable", GetStrDeviceNotReadable},
      {"HidAccessDenied", GetStrHidAccessDenied},
      {"ActivationFailed", GetStrActivationFailed},
      {"UsbInterfaceCount", [](int i) { return GetStrUsbInterfaceCount(RR_TOO_FEW_DEVICES, i); }},
      {"OddUsbInterface", GetStrOddUsbInterface},
      {"DeviceNoAnswer", GetStrDeviceNoAnswer},
      {"DeviceRefusedSettings", GetStrDeviceRefusedSettings},
      {"DeviceNotConfirmed", GetStrDeviceNotConfirmed},
      {"DeviceNotWritable", GetStrDeviceNotWritable},
      {"UnitNotTold", GetStrUnitNotTold},
      {"UnitUntoldBesideOther", GetStrUnitUntoldBesideOther},
      {"UnitElsewhere", GetStrUnitElsewhere},
  };
  const Text steps[] = {GetStrCheckingFirmware, GetStrCheckingBackup,     GetStrMakingBackup, GetStrWithoutBackup,
                        GetStrDownloadingLatest, GetStrDownloadingBackup, GetStrDeviceRestarting,
                        GetStrWaitingForDevice,  GetStrOtherDeviceConnected};
  std::vector<JoinedLine> lines;
  for (const Named& reason : reasons) {
    const std::string r = reason.text(l);
    for (int nPage = 2; nPage <= 5; ++nPage) {
      const std::string where = "page " + std::to_string(nPage) + " failure, " + reason.name;
      lines.push_back({where, UpdateFailureText(nPage, 0, reason.text, "", l)});
      lines.push_back({where + " with codes", UpdateFailureText(nPage, 0, reason.text, "[9][8]", l)});
    }
    lines.push_back({std::string("download failure, ") + reason.name, JoinSentences(GetStrDownloadFailed(l), r, l)});
    lines.push_back({std::string("backup download failure, ") + reason.name,
                     JoinSentences(GetStrBackupDownloadFailed(l), r, l)});
  }
  for (int nPage : {3, 4}) {
    for (Text reason : {Text(GetStrCannotGetStatus), Text(GetStrCameraUpdateFailed)}) {
      lines.push_back({"card step on page " + std::to_string(nPage), CardFailureText(nPage, 0, reason, "[50][c][8]", l)});
    }
    lines.push_back({"guide without backup, page " + std::to_string(nPage), GetStrPageGuide(nPage, 0x8000, l)});
  }
  for (int nPage = 2; nPage <= 5; ++nPage) {
    for (Text step : steps) {
      lines.push_back({"running page " + std::to_string(nPage), JoinAfterSentence(GetStrOperationRunning(nPage, 0, l), step(l), l)});
    }
  }
  for (int nAutoRun = 3; nAutoRun <= 5; ++nAutoRun) {
    lines.push_back({"succeeded on page " + std::to_string(nAutoRun),
                     JoinSentences(GetStrOperationSucceeded(nAutoRun, 0, l), GetStrPageGuide(2, 0, l), l)});
  }
  for (int nUsbStatus : {0, 0x8000}) {
    lines.push_back({"recognized", EndSentence(FormatText(GetStrOperationSucceeded(2, 0, l), {GetStrPageGuide(3, nUsbStatus, l)}), l)});
  }
  for (int nResult : {RR_TOO_FEW_DEVICES, RR_TOO_MANY_DEVICES, RR_DFU_LIST_SHORT, RR_DFU_LIST_LONG}) {
    lines.push_back({"interface count " + std::to_string(nResult), CountFailureText(GetStrOperationFailed(2, 0, l), nResult, l)});
  }
  lines.push_back({"management mode", JoinSentences(GetStrFirmwareManagementMode(l), GetStrPageGuide(3, 0, l), l)});
  lines.push_back({"activated", JoinSentences(GetStrDeviceActivated(l), GetStrPageGuide(2, 1, l), l)});
  return lines;
}

// Faults of a joined status line against the stop that closes it: a line
// that ends in bracketed step codes takes no stop after them; any other
// ends with a stop of its language (Japanese and Chinese the full-width
// marks), and no stop is doubled.
std::vector<std::string> StopFaults(std::string_view text, int nLanguage) {
  std::vector<std::string> faults;
  const bool bFullWidth = nLanguage == LANG_JAPANESE || nLanguage == LANG_CHINESE;
  const auto endsWithOneOf = [&](std::initializer_list<std::string_view> marks) {
    return std::any_of(marks.begin(), marks.end(), [&](std::string_view m) { return text.ends_with(m); });
  };
  if (text.ends_with("].") || text.ends_with("]\u3002")) {
    faults.push_back("a stop after the step codes");
  } else if (!text.ends_with("]")) {
    const bool bClosed = bFullWidth ? endsWithOneOf({"\u3002", "\uFF1F", "\uFF01"}) : endsWithOneOf({".", "?", "!"});
    if (!bClosed) faults.push_back("the last sentence is not closed with the language's stop");
  }
  for (std::string_view doubled : {"\u3002\u3002", "\u3002.", ".\u3002"}) {
    if (text.find(doubled) != std::string_view::npos) faults.push_back("a doubled stop");
  }
  for (std::size_t at = text.find(".."); at != std::string_view::npos; at = text.find("..", at + 2)) {
    const bool bEllipsis = text.substr(at).starts_with("...") || (at > 0 && text[at - 1] == '.');
    if (!bEllipsis) faults.push_back("a doubled stop");
  }
  return faults;
}

TEST(Glossary, JoinedStatusLinesCloseTheirLastSentenceAndKeepTheLanguagesRules) {
  // The rule itself, on a few samples.
  EXPECT_TRUE(StopFaults("Failed to update firmware. Cannot get status.", LANG_ENGLISH).empty());
  EXPECT_TRUE(StopFaults("Failed to update firmware. Cannot get status[9][8]", LANG_ENGLISH).empty());
  EXPECT_TRUE(StopFaults("Checking the server...", LANG_ENGLISH).empty());
  EXPECT_EQ(StopFaults("Failed to update firmware. Cannot get status", LANG_ENGLISH).size(), 1u);
  EXPECT_EQ(StopFaults("Failed to update firmware. Cannot get status[9][8].", LANG_ENGLISH).size(), 1u);
  EXPECT_EQ(StopFaults("Failed. Check your SD Card..", LANG_ENGLISH).size(), 1u);
  EXPECT_EQ(StopFaults("ファームウェアの更新に失敗しました。拒否しました (HTTP 403)", LANG_JAPANESE).size(), 1u);
  EXPECT_EQ(StopFaults("固件更新失败。无法获取状态.", LANG_CHINESE).size(), 1u);
  EXPECT_EQ(StopFaults("接続してください。。", LANG_JAPANESE).size(), 1u);

  for (int l = 0; l < kUiLanguageCount; ++l) {
    for (const JoinedLine& line : JoinedStatusLines(l)) {
      std::vector<std::string> faults = StopFaults(line.text, l);
      for (std::string& fault : PunctuationFaults(line.text, l)) faults.push_back(std::move(fault));
      if (l == LANG_JAPANESE || l == LANG_CHINESE) {
        for (std::string& fault : ParenthesisFaults(line.text)) faults.push_back(std::move(fault));
      }
      if (l == LANG_JAPANESE) {
        // The rules file's path stands where its text has the slot that the
        // phrase let through holds.
        std::string text = line.text;
        if (const std::size_t at = text.find(GetDeviceRulesPath()); at != std::string::npos) {
          text.replace(at, GetDeviceRulesPath().size(), "%s");
        }
        for (std::string& fault : JapaneseBlankFaults(WithoutContextualUses(text, l))) faults.push_back(std::move(fault));
      }
      for (const std::string& fault : faults) {
        ADD_FAILURE() << UiLanguageCode(l) << " " << line.where << ": " << fault << ": " << line.text;
      }
    }
  }
}

// --- the capital that starts a sentence ---

// Abbreviations whose full stop closes no sentence.
const std::u32string_view kAbbreviations[] = {
    U" Min.",  // de: minutes ("1 Min., 3 Min. oder 5 Min.")
};

// Faults of text against the capital that starts a sentence: after a closed
// sentence (".", "?" or "!" and a blank; the full-width marks with or without
// one) a letter of a cased script (Latin, Cyrillic) is a capital.
std::vector<std::string> SmallLetterFaults(std::string_view text) {
  const std::u32string c = CodePoints(text);
  std::vector<std::string> faults;
  for (std::size_t i = 0; i + 1 < c.size(); ++i) {
    const bool bFullWidth = c[i] == U'\u3002' || c[i] == U'\uFF1F' || c[i] == U'\uFF01';
    const bool bClosed = bFullWidth || ((c[i] == U'.' || c[i] == U'?' || c[i] == U'!') && c[i + 1] == U' ');
    const std::u32string_view before = std::u32string_view(c).substr(0, i + 1);
    const auto abbreviates = [&](std::u32string_view word) { return before.ends_with(word); };
    if (!bClosed || std::any_of(std::begin(kAbbreviations), std::end(kAbbreviations), abbreviates)) continue;
    std::size_t next = i + 1;
    while (next < c.size() && c[next] == U' ') ++next;
    if (next < c.size() && CapitalLetter(c[next]) != c[next]) {
      std::string word;
      for (std::size_t k = next; k < c.size() && k < next + 12 && c[k] != U' '; ++k) AppendUtf8(word, c[k]);
      faults.push_back("a sentence starts in lower case: \"" + word + "\"");
    }
  }
  return faults;
}

// A sentence starts with a capital in every cased script: in every text of
// every language, and in every status line the program joins from two
// texts (a step after the running heading, a reason after the failure
// heading, an inserted word that starts the reason).
TEST(Glossary, ASentenceAfterAClosedSentenceStartsWithACapital) {
  struct Case {
    std::string_view text;
    std::size_t nFaults;
  } const cases[] = {
      {"Firmware wird aktualisiert. neueste Firmware wird gleich heruntergeladen.", 1},
      {"Firmware wird aktualisiert. Die neueste Firmware wird gleich heruntergeladen.", 0},
      {"Выполняется обновление прошивки. подготовка к загрузке.", 1},
      {"Échec. Réessayez. Päivitä? ähnlich! ça", 2},
      {"Nie udało się. źle", 1},
      {"v1.4.61, 3.5 mm, 95.5 MHz", 0},
      {"デバイスを認識できませんでした。less USB interface(s)", 1},
      {"デバイスを認識できませんでした。USBインターフェースが少ない[2]", 0},
      {"Failed to recognize device. [2] 1. %s", 0},
      {"1 Min., 3 Min. oder 5 Min. wählen. ja", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(SmallLetterFaults(c.text).size(), c.nFaults) << c.text;

  std::vector<Translation> all = EveryTranslation();
  for (Translation& t : EveryEnglishText()) all.push_back(std::move(t));
  for (const Translation& t : all) {
    for (const std::string& fault : SmallLetterFaults(t.text)) {
      ADD_FAILURE() << UiLanguageCode(t.nLanguage) << " " << t.where << ": " << fault << ": " << t.text;
    }
  }
  for (int l = 0; l < kUiLanguageCount; ++l) {
    for (const JoinedLine& line : JoinedStatusLines(l)) {
      for (const std::string& fault : SmallLetterFaults(line.text)) {
        ADD_FAILURE() << UiLanguageCode(l) << " " << line.where << ": " << fault << ": " << line.text;
      }
    }
  }
}

}  // namespace
