// The update server's firmware index: line grammar, model matching, variants
// and their selection, and the file names the server may send.
#include <gtest/gtest.h>

#include <string>

#include "firmware/FirmwareIndex.h"
#include "firmware/FirmwareJob.h"

namespace {

// Feeds small index texts to ParseFirmwareIndex and compares the version, server file, language
// variants, selected variant and list state it returns. Query builds the question for most tests:
// which model to look for, which firmware language to prefer and, optionally, a language to apply
// instead. One table drives the parameterised scan test. The tests after it cover four-number
// versions, single-byte text, the hand-over to a CFirmwareJob by ApplyFirmwareIndex, the judging
// of a list by its download, and the encoding of file names into addresses.
FirmwareIndexQuery Query(std::string model, std::string firmwareLanguage = "English", std::string apply = {}) {
  FirmwareIndexQuery q;
  q.modelName = std::move(model);
  q.firmwareLanguage = std::move(firmwareLanguage);
  q.applyLanguage = std::move(apply);
  return q;
}

struct IndexCase {
  const char* name;
  const char* text;
  FirmwareIndexQuery query;
  // The first two slots hold the two numbers after the v, the last slot the value of a number
  // line. "Wendle:v3.1:..." followed by "Wendle:2" gives {3, 1, 0, 2}; without a number line the
  // last slot stays 0.
  std::array<int, 4> version;
  const char* serverFile;
  std::vector<std::string> languages;  // variants in order
  // Position in languages of the chosen variant. It is -1 when the index gave no variants, which
  // covers both a plain one-file line and no match at all.
  int nSelected;
};

class FirmwareIndexTableTest : public ::testing::TestWithParam<IndexCase> {};

TEST_P(FirmwareIndexTableTest, Scan) {
  const IndexCase& c = GetParam();
  const FirmwareIndexResult r = ParseFirmwareIndex(c.text, c.query);
  EXPECT_EQ(r.version, c.version);
  EXPECT_EQ(r.serverFile, c.serverFile);
  std::vector<std::string> languages;
  // Comparing the collected vector as a whole checks the count and the order of the variants
  // together.
  for (const auto& v : r.variants) languages.push_back(v.language);
  EXPECT_EQ(languages, c.languages);
  EXPECT_EQ(r.nSelected, c.nSelected);
}

// The reader keeps state from line to line. Before the first match, lines of other models, plain
// lines and number lines are skipped; after it, a line of another model or a plain line ends the
// scan, so later lines of the model are not seen. In VariantsWithNumberLine the first line sets
// version 3.1, the second adds French, "Wendle:2" fills the last version slot, and the French
// query picks index 1 and with it w-fr.img. If the wanted language is not listed, index 0 is
// selected.
const IndexCase kCases[] = {
    {"SingleThenOtherModelStops", "Wendle:v1.2:Wendle-v1.2.img\nOther:v9.9:other.img\nWendle:v7.7:late.img\n",
     Query("Wendle"), {1, 2, 0, 0}, "Wendle-v1.2.img", {}, -1},
    {"CarriageReturnsAndBlanksTrimmed", "  Wendle : v2.3 : fw file.img \r\n", Query("Wendle"), {2, 3, 0, 0},
     "fw file.img", {}, -1},
    {"ModelComparedWithCase", "wendle:v1.2:a.img\n", Query("Wendle"), {0, 0, 0, 0}, "", {}, -1},
    {"NoLineOfTheModel", "Other:v1.2:a.img\nAnother:v1.0:English:b.img\n", Query("Wendle"), {0, 0, 0, 0}, "", {}, -1},
    {"EmptyModelNameMatchesNothing", "Wendle:v1.2:a.img\n:v1.2:b.img\n", Query(""), {0, 0, 0, 0}, "", {}, -1},
    {"VariantsWithNumberLine",
     "Wendle:v3.1:English:w-en.img\nWendle:v3.1:French:w-fr.img\nWendle:2\nNext:v1.0:n.img\n",
     Query("Wendle", "French"), {3, 1, 0, 2}, "w-fr.img", {"English", "French"}, 1},
    {"VersionOfTheFirstVariantOnly", "Wendle:v3.1:English:a.img\nWendle:v4.0:German:b.img\n", Query("Wendle"),
     {3, 1, 0, 0}, "a.img", {"English", "German"}, 0},
    {"RepeatedLanguageIgnored", "Wendle:v3.1:English:a.img\nWendle:v3.1:english:b.img\n", Query("Wendle", "ENGLISH"),
     {3, 1, 0, 0}, "a.img", {"English"}, 0},
    {"OtherModelEndsTheVariants", "Wendle:v3.1:English:a.img\nOther:v1.0:French:x.img\nWendle:v3.1:French:b.img\n",
     Query("Wendle", "French"), {3, 1, 0, 0}, "a.img", {"English"}, 0},
    {"OtherModelBeforeVariantsSkipped", "Other:v1.0:French:x.img\nWendle:v3.1:French:b.img\n", Query("Wendle"),
     {3, 1, 0, 0}, "b.img", {"French"}, 0},
    {"NumberLineBeforeAnyMatchSkipped", "Wendle:7\nWendle:v1.2:a.img\nWendle:3\n", Query("Wendle"), {1, 2, 0, 3},
     "a.img", {}, -1},
    {"NumberOfAnotherModelEndsWithoutNumber", "Wendle:v1.2:a.img\nOther:3\n", Query("Wendle"), {1, 2, 0, 0}, "a.img",
     {}, -1},
    {"PlainLineEndsAMatch", "Wendle:v1.2:a.img\n# end\nWendle:5\n", Query("Wendle"), {1, 2, 0, 0}, "a.img", {}, -1},
    {"PlainLineBeforeAMatchSkipped", "Firmware list\n\nWendle:v1.2:a.img", Query("Wendle"), {1, 2, 0, 0}, "a.img", {},
     -1},
    {"FourthSeparatorStaysInTheFileName", "Wendle:v3.1:English:w:en.img\n", Query("Wendle"), {3, 1, 0, 0}, "w:en.img",
     {"English"}, 0},
    {"LeadingColonDoesNotSeparate", "Wendle::v1.2:a.img\n", Query("Wendle"), {0, 0, 0, 0}, "", {}, -1},
    {"ApplyUiLanguage", "Wendle:v3.1:English:a.img\nWendle:v3.1:German:b.img\nWendle:v3.1:French:c.img\n",
     Query("Wendle", "French", "German"), {3, 1, 0, 0}, "b.img", {"English", "German", "French"}, 1},
    {"ApplyUiLanguageMissingKeepsSelection", "Wendle:v3.1:English:a.img\nWendle:v3.1:French:c.img\n",
     Query("Wendle", "French", "Polish"), {3, 1, 0, 0}, "c.img", {"English", "French"}, 1},
    {"UnsafeFileNamesLeftOut",
     "Wendle:v1.0:../../.bashrc\nWendle:v1.1:dir/a.img\nWendle:v1.2:bad\x01name.img\nWendle:v1.3:ok.img\n",
     Query("Wendle"), {1, 3, 0, 0}, "ok.img", {}, -1},
    {"UnsafeVariantLeftOut", "Wendle:v3.1:English:..\\evil.img\nWendle:v3.1:French:fr.img\n", Query("Wendle"),
     {3, 1, 0, 0}, "fr.img", {"French"}, 0},
};

// GoogleTest builds the test name from this string, so each case name must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Index, FirmwareIndexTableTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<IndexCase>& info) { return info.param.name; });

TEST(FirmwareIndexTest, FourNumberCameraVersion) {
  FirmwareIndexQuery q = Query("QELTRA");
  // Query does not set this flag, so the test asks for the four-number reading itself.
  q.bFourNumberVersion = true;
  const FirmwareIndexResult r = ParseFirmwareIndex("QELTRA:v1.0.3.4:q.img\n", q);
  // a.b.c.d is kept as type a, number b, major c, minor d.
  EXPECT_EQ(r.version, (std::array<int, 4>{3, 4, 1, 0}));
}

TEST(FirmwareIndexTest, SingleByteIndexTextIsRead) {
  // A Latin-1 byte in a file name: the name arrives as UTF-8.
  const FirmwareIndexResult r = ParseFirmwareIndex(std::string("Wendle:v1.2:caf\xE9.img\n"), Query("Wendle"));
  // The lone byte E9 followed by a full stop is not valid UTF-8. Read as Latin-1 it is U+00E9,
  // which UTF-8 writes as the two bytes C3 A9.
  EXPECT_EQ(r.serverFile, "caf\xC3\xA9.img");
}

TEST(FirmwareIndexTest, ResultGoesIntoTheJob) {
  CFirmwareJob job;
  // Reset(3) empties the versions, the server file and the pairs, so what is checked below comes
  // from the index alone.
  job.Reset(3);
  ApplyFirmwareIndex(ParseFirmwareIndex("Wendle:v3.1:English:a.img\nWendle:v3.1:French:b.img\nWendle:4\n",
                                        Query("Wendle")),
                     job);
  EXPECT_EQ(job.m_nVersion[0], 3);
  EXPECT_EQ(job.m_nVersion[1], 1);
  // The number line "Wendle:4" arrives in slot 3 beside the version 3.1 of the first variant.
  EXPECT_EQ(job.m_nVersion[3], 4);
  // The query asks for English by default, which selects the first variant and so its file.
  EXPECT_EQ(job.GetServerFile(), "a.img");
  ASSERT_EQ(job.GetCount(), 2);
  EXPECT_EQ(job.GetFileName(1), "b.img");
  EXPECT_EQ(job.GetLanguage(1), "French");
}

// An answer is an index only when one of its lines is a firmware line, of
// whichever model; what a portal, a proxy or a broken server sends is not.
// The reader tells it in the pass that looks for the model.
TEST(FirmwareIndexTest, OnlyAnAnswerWithAFirmwareLineIsAnIndex) {
  using enum ServerListState;
  // For a line of another model the grammar is strict: two or four numbers after a v or V, no
  // letters behind them, and no empty field. The queried model's own line is read more leniently,
  // so "Quessa:v2.0b" still gives kWithModel while "Other:v9.0b" counts for nothing. A refused
  // file name such as ../q.img still proves that the text is an index, but the model is not found
  // by it.
  const struct {
    const char* name;
    // A std::string with an explicit length keeps the NUL bytes of the last two cases; a plain C
    // string would end at the first one.
    std::string text;
    ServerListState state;
  } cases[] = {
      {"one firmware", "Other:v9.0:o.img\n", kWithoutModel},
      {"a variant, blanks and CR LF", "Other : v9.0 : English : o (en).img\r\n", kWithoutModel},
      {"four numbers", "QELTRA:V1.0.3.4:q.img", kWithoutModel},
      {"a file the program does not take", "Quessa:v2.0:../q.img\n", kWithoutModel},
      {"a firmware line after a notice", "Maintenance at 10:30 tonight\n\nOther:v9.0:o.img\n", kWithoutModel},
      {"the model", "Quessa:v2.0:q.img\n", kWithModel},
      {"the model after a page", "<html><body>\nQuessa:v2.0:q.img\n", kWithModel},
      {"a firmware line after the model's unreadable one", "Quessa:vx:q.img\nnotice\nOther:v9.0:o.img\n",
       kWithoutModel},
      {"the model's line read leniently, nothing else", "Quessa:v2.0b:q.img\n", kWithModel},
      {"the model's line without a version", "Quessa:vx:q.img\n", kNotAList},
      {"empty", "", kNotAList},
      {"a line feed", "\n", kNotAList},
      {"blank lines", " \r\n\t\n", kNotAList},
      {"a portal page",
       "<html><style>p { color: red; }</style><p>Sign in: <a href=\"http://portal:8080/x\">here</a></p></html>\n",
       kNotAList},
      {"a number line only", "Other:2\n", kNotAList},
      {"a version without v", "Other:9.0:o.img\n", kNotAList},
      {"one number", "Other:v9:o.img\n", kNotAList},
      {"five numbers", "Other:v9.0.1.2.3:o.img\n", kNotAList},
      {"letters in the version", "Other:v9.0b:o.img\n", kNotAList},
      {"no model", " :v9.0:o.img\n", kNotAList},
      {"no file", "Other:v9.0: \n", kNotAList},
      {"a variant without a language", "Other:v9.0: :o.img\n", kNotAList},
      {"the line after a NUL", std::string("junk\0Other:v9.0:o.img\n", 22), kNotAList},
      {"bytes", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), kNotAList},
  };
  FirmwareIndexQuery query;
  query.modelName = "Quessa";
  for (const auto& c : cases) EXPECT_EQ(ParseFirmwareIndex(c.text, query).state, c.state) << c.name;
}

// What came back for a list: how its download ended, and then what its
// reader found. Only a server not reached is no connection.
TEST(FirmwareIndexTest, AListIsJudgedByHowItsDownloadEnded) {
  using A = ServerListAnswer;
  using D = DownloadOutcome;
  // The reader's state decides only when the download is kDone. For the other outcomes the
  // download decides, and kNotTheFile gives the same answer as a finished download that holds no
  // list.
  const struct {
    DownloadOutcome download;
    ServerListState state;
    ServerListAnswer answer;
  } cases[] = {
      {D::kDone, ServerListState::kWithModel, A::kWithModel},
      {D::kDone, ServerListState::kWithoutModel, A::kWithoutModel},
      {D::kDone, ServerListState::kNotAList, A::kNotAList},
      {D::kEmpty, ServerListState::kNotAList, A::kEmpty},
      {D::kNotOnServer, ServerListState::kNotAList, A::kNotOnServer},
      {D::kRefused, ServerListState::kNotAList, A::kRefused},
      {D::kBrokenOff, ServerListState::kNotAList, A::kBrokenOff},
      {D::kTooLarge, ServerListState::kNotAList, A::kTooLarge},
      {D::kNotTheFile, ServerListState::kNotAList, A::kNotAList},
      {D::kNoConnection, ServerListState::kNotAList, A::kNoConnection},
  };
  for (const auto& c : cases) {
    ListDownloadResult download;
    download.outcome = c.download;
    // Set for every outcome, the successful ones included, to show that the status is passed
    // through whatever the answer is.
    download.nHttpStatus = 503;
    const ServerListOutcome outcome = JudgeServerList(download, c.state);
    EXPECT_EQ(outcome.answer, c.answer) << int(c.download) << " " << int(c.state);
    // A list that does not name the model is a valid answer and no failure.
    EXPECT_EQ(outcome.Failed(), c.answer != A::kWithModel && c.answer != A::kWithoutModel);
    EXPECT_EQ(outcome.nHttpStatus, 503);
  }
}

// Letters, digits and - _ . ~ stay as they are; other bytes become a percent sign and two hex
// digits. An unencoded # or ? would end the path of the address, and a bare % would be read as the
// start of an escape. Only the file name is encoded, not the base address, and a UTF-8 character
// is encoded byte by byte.
TEST(FirmwareIndexTest, FileNamesArePercentEncodedInAddresses) {
  EXPECT_EQ(ServerFileUrl("https://h/p/", "Wendle v1.2 (fr)#1?.img"), "https://h/p/Wendle%20v1.2%20%28fr%29%231%3F.img");
  EXPECT_EQ(ServerFileUrl("https://h/p/", "w:en%.img"), "https://h/p/w%3Aen%25.img");
  EXPECT_EQ(PercentEncode("caf\xC3\xA9-_.~"), "caf%C3%A9-_.~");
}

}  // namespace
