// The server's backup list: which file of the archived firmware it offers,
// in which voice-prompt languages, and what ends the search.
#include <gtest/gtest.h>

#include "device/DeviceProfile.h"
#include "firmware/FirmwareJob.h"
#include "restore/BackupList.h"

namespace {

using namespace std::string_view_literals;

// The two secondary numbers stay 0 for versions such as v1.2; the four-number test passes them to
// hold the first half of its version.
CDeviceProfile Archived(int nModel, int nMajor, int nMinor, int nType = 0, int nNumber = 0) {
  CDeviceProfile p;
  p.m_nModel = nModel;
  p.m_nVersionMajor = nMajor;
  p.m_nVersionMinor = nMinor;
  p.m_nSecondaryVersionType = nType;
  p.m_nSecondaryVersion = nNumber;
  return p;
}

// Flattens the variants into one string, so a single comparison covers their count, order,
// languages and files. Two variants give "English=en.img,French=fr.img"; a result without variants
// gives an empty string.
std::string Languages(const BackupListResult& r) {
  std::string out;
  for (const FirmwareIndexVariant& v : r.variants) out += (out.empty() ? "" : ",") + v.language + "=" + v.file;
  return out;
}

TEST(BackupList, FindsTheBackupOfTheArchivedVersion) {
  struct Case {
    const char* name;
    // A string_view keeps the length of a literal with a NUL inside. As a plain C string the last
    // row would end before its v1.2 line and pass without testing the scan.
    std::string_view list;
    // The last chosen language, matched without regard to letter case: "french" selects French.
    // When it is empty, the first variant of the run is selected.
    const char* firmwareLanguage;
    // Takes precedence over firmwareLanguage if the run has it: with German chosen and French
    // applied, index 1 is selected. Empty means that no UI language is asked for.
    const char* applyLanguage;
    bool bFound;
    // The file of the selected variant, or the single file; empty when nothing is found.
    const char* file;
    const char* variants;
    // Index into the variants. It is -1 for a single file as well as for no backup, so bFound has
    // to tell these two apart.
    int nSelected;
  };
  // Entries read model:version:file or model:version:language:file. Once a language run has begun,
  // a line of another model or an empty line leaves it open, but another version of the same
  // model, a single file or a plain line closes it. With English at v1.2, French at v1.3 and
  // German at v1.2, the result holds English alone, although German has the right version.
  const Case cases[] = {
      {"single file of the archived version",
       "Other:v1.2:o.img\nQuessa:v1.1:old.img\nQuessa:v1.2:q12.img\nQuessa:v1.2:late.img\n", "", "", true, "q12.img",
       "", -1},
      {"no line of the model", "Other:v1.2:o.img\nQuessa2:v1.2:x.img\n", "", "", false, "", "", -1},
      {"model names compare with letter case", "quessa:v1.2:q.img\n", "", "", false, "", "", -1},
      {"only other versions", "Quessa:v1.1:a.img\nQuessa:v2.0:English:b.img\n", "", "", false, "", "", -1},
      {"a run of languages, the first selected",
       "Quessa:v1.2:English:en.img\nQuessa:v1.2:French:fr.img\nOther:v1.0:o.img\nQuessa:v1.2:German:de.img\n",
       "English", "", true, "en.img", "English=en.img,French=fr.img", 0},
      {"the last chosen language is selected", "Quessa:v1.2:English:en.img\nQuessa:v1.2:French:fr.img\n", "french",
       "", true, "fr.img", "English=en.img,French=fr.img", 1},
      {"the UI language wins when asked for",
       "Quessa:v1.2:English:en.img\nQuessa:v1.2:French:fr.img\nQuessa:v1.2:German:de.img\n", "German", "French", true,
       "fr.img", "English=en.img,French=fr.img,German=de.img", 1},
      {"a UI language the run lacks changes nothing", "Quessa:v1.2:English:en.img\nQuessa:v1.2:French:fr.img\n", "",
       "Polish", true, "en.img", "English=en.img,French=fr.img", 0},
      {"a language twice: the first line counts",
       "Quessa:v1.2:English:en.img\nQuessa:v1.2:ENGLISH:en2.img\nQuessa:v1.2:French:fr.img\n", "", "", true,
       "en.img", "English=en.img,French=fr.img", 0},
      {"another version of the model ends the run",
       "Quessa:v1.1:Spanish:es-old.img\nQuessa:v1.2:English:en.img\nQuessa:v1.3:French:fr.img\n"
       "Quessa:v1.2:German:de.img\n",
       "", "", true, "en.img", "English=en.img", 0},
      {"a single file after the run ends it", "Quessa:v1.2:English:en.img\nQuessa:v1.2:single.img\n", "", "", true,
       "en.img", "English=en.img", 0},
      {"a plain line after the run ends it", "Quessa:v1.2:English:en.img\nnotes\nQuessa:v1.2:French:fr.img\n", "", "",
       true, "en.img", "English=en.img", 0},
      {"empty lines do not end the run", "\n\nQuessa:v1.2:English:en.img\n\nQuessa:v1.2:French:fr.img", "", "", true,
       "en.img", "English=en.img,French=fr.img", 0},
      {"lines ending in CR LF", "Quessa : v1.2 : English : en.img\r\nQuessa:v1.2:French:fr.img\r\n", "", "", true,
       "en.img", "English=en.img,French=fr.img", 0},
      {"a colon further on stays in the file", "Quessa:v1.2:English:en:1.img\n", "", "", true, "en:1.img",
       "English=en:1.img", 0},
      {"names that are no plain file names are passed over",
       "Quessa:v1.2:../../x.img\nQuessa:v1.2:English:a/b.img\nQuessa:v1.2:French:fr.img\n", "", "", true, "fr.img",
       "French=fr.img", 0},
      {"a line that starts with a colon is no entry", ":Quessa:v1.2:x.img\n", "", "", false, "", "", -1},
      {"a NUL ends the list", "Quessa:v1.1:a.img\n\0Quessa:v1.2:b.img\n"sv, "", "", false, "",
       "", -1},
  };
  const CDeviceProfile archived = Archived(0x6010, 1, 2);
  for (const Case& c : cases) {
    // A new query for each row keeps the languages of one row out of the next.
    BackupListQuery query;
    query.modelName = "Quessa";
    query.firmwareLanguage = c.firmwareLanguage;
    query.applyLanguage = c.applyLanguage;
    const BackupListResult r = ScanBackupList(c.list, query, archived);
    EXPECT_EQ(r.Found(), c.bFound) << c.name;
    EXPECT_EQ(r.serverFile, c.file) << c.name;
    EXPECT_EQ(Languages(r), c.variants) << c.name;
    EXPECT_EQ(r.nSelected, c.nSelected) << c.name;
    // The version is compared just for rows that find a backup; the table makes no demand on it
    // otherwise.
    if (c.bFound) {
      EXPECT_EQ(r.version[0], 1) << c.name;
      EXPECT_EQ(r.version[1], 2) << c.name;
    }
  }
}

// In the pass that looks for the backup the scan tells a list without it
// from an answer that is no list at all.
TEST(BackupList, TellsAListWithoutTheBackupFromNoList) {
  using enum ServerListState;
  const struct {
    const char* name;
    // The view carries the NUL bytes of the last row into the scan.
    std::string_view text;
    // Despite its name, kWithoutModel also covers a list that names the model with other versions.
    // One valid entry makes the text a list, even after a notice line; colons alone do not, as the
    // page with an address and port shows.
    ServerListState state;
  } cases[] = {
      {"the backup", "Quessa:v1.2:q12.img\n", kWithModel},
      {"the backup, then a page", "Quessa:v1.2:English:en.img\n<html>\n", kWithModel},
      {"other versions only", "Quessa:v1.1:a.img\n", kWithoutModel},
      {"a list line after a notice", "Closed for maintenance\nOther:v1.0:o.img\n", kWithoutModel},
      {"a page", "<!DOCTYPE html>\n<html><body>Sign in: http://portal:8080/</body></html>\n", kNotAList},
      {"a version without its v", "Quessa:1.2:q12.img\n", kNotAList},
      {"bytes", "\x1f\x8b\x08\0\0\0\0\0"sv, kNotAList},
  };
  BackupListQuery query;
  query.modelName = "Quessa";
  const CDeviceProfile archived = Archived(0x6010, 1, 2);
  for (const auto& c : cases) EXPECT_EQ(ScanBackupList(c.text, query, archived).state, c.state) << c.name;
}

TEST(BackupList, FourNumberCameraComparesAllFourNumbers) {
  // Archived v1.2.3.4 keeps 1.2 in the secondary numbers, 3.4 as major.minor.
  const CDeviceProfile archived = Archived(kModelFourPartCamera, 3, 4, 1, 2);
  BackupListQuery query;
  query.modelName = "Cam";
  query.bFourNumberVersion = true;
  // Both entry forms are tried, with and without a language, so neither can skip the comparison of
  // the first two numbers.
  for (const char* list : {"Cam:v9.9.3.4:same-end.img\n", "Cam:v9.9.3.4:English:same-end.img\n"}) {
    EXPECT_FALSE(ScanBackupList(list, query, archived).Found()) << list;
  }
  // The decoy stands first: the scan must pass over it and go on to the full match.
  const BackupListResult single = ScanBackupList("Cam:v9.9.3.4:no.img\nCam:v1.2.3.4:yes.img\n", query, archived);
  EXPECT_TRUE(single.Found());
  EXPECT_EQ(single.serverFile, "yes.img");
  EXPECT_EQ(single.version, (std::array<int, 4>{3, 4, 1, 2}));
  const BackupListResult run = ScanBackupList("Cam:v1.2.3.4:English:en.img\n", query, archived);
  EXPECT_TRUE(run.Found());
  EXPECT_EQ(run.version, (std::array<int, 4>{3, 4, 1, 2}));
}

TEST(BackupList, ResultGoesIntoTheRestoreJob) {
  const CDeviceProfile archived = Archived(0x6010, 1, 2);
  BackupListQuery query;
  query.modelName = "Quessa";
  CFirmwareJob job;
  job.Reset(4);
  // The query names no language, so the first variant, English, supplies the job's server file.
  ApplyBackupList(ScanBackupList("Quessa:v1.2:English:en.img\nQuessa:v1.2:French:fr.img\n", query, archived), job);
  EXPECT_EQ(job.m_bShowSettingsList, 1);
  EXPECT_EQ(job.m_bFinished, 1);
  EXPECT_EQ(job.GetServerFile(), "en.img");
  // This has to stop the test on failure, because the lines below read entry 1.
  ASSERT_EQ(job.GetCount(), 2);
  EXPECT_EQ(job.GetFileName(1), "fr.img");
  EXPECT_EQ(job.GetLanguage(1), "French");
  EXPECT_EQ(job.m_nVersion[0], 1);
  EXPECT_EQ(job.m_nVersion[1], 2);

  // A second job, so that nothing from the successful result can hide what a result without a
  // backup leaves: both flags 0 and no server file.
  CFirmwareJob none;
  none.Reset(4);
  ApplyBackupList(ScanBackupList("Quessa:v1.1:old.img\n", query, archived), none);
  EXPECT_EQ(none.m_bShowSettingsList, 0);
  EXPECT_EQ(none.m_bFinished, 0);
  EXPECT_EQ(none.GetServerFile(), "");
}

}  // namespace
