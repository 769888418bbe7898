/*
 * Checks the functions that return or assemble the program's texts for a language index: titles,
 * captions, date patterns, and sentences built from a page, a USB status or a device model.
 * English results are compared word for word. For the other languages, selected entries are
 * pinned, and a sweep over the indexes checks that the assembled sentences have their slots filled
 * and still name the right button or page. Indexes outside 1 to 12 are expected to give English.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/Texts.h"

namespace {
// Holds the valid indexes 0 to 12 and invalid ones on both sides. The smallest int is written as a
// subtraction because 2147483648 does not fit an int, so its negation would have a wider type.
const int kEveryIndex[] = {-2147483647 - 1, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 100};
}

TEST(TextFunctions, LanguageIndexOutsideOneToTwelveGivesEnglish) {
  // The two extreme int values are included so that a range check relying on arithmetic with the
  // index would show up, not only one that is off by one.
  for (int lang : {0, 13, -1, -2147483647 - 1, 2147483647}) {
    EXPECT_EQ(GetStrNext(lang), "NEXT") << lang;
    EXPECT_EQ(GetStrPageTitle(2, lang), "DEVICE RECOGNITION") << lang;
    EXPECT_EQ(GetStrDateTimeFormat(lang), "%m/%d/%Y %H:%M:%S") << lang;
    EXPECT_EQ(GetStrDeviceNotSame(lang),
              "Recognized device is not connected or is not the same as the connected device.\n"
              "Select appropriate device.\n")
        << lang;
  }
  // 1..12 take the language's own entry (German date pattern, Korean OK).
  EXPECT_EQ(GetStrDateTimeFormat(2), "%d.%m.%Y %H:%M:%S");
  EXPECT_EQ(GetStrOk(5), "확인");
}

TEST(TextFunctions, TextsKeptOrFixedPerLanguage) {
  for (int lang : kEveryIndex) {
    // Korean is the only language with its own word; the invalid indexes get "OK" like English.
    EXPECT_EQ(GetStrOk(lang), lang == 5 ? "확인" : "OK") << lang;
    EXPECT_EQ(GetStrProductName(lang), "Orvalis Device Manager");
    // The notice is compared with its English version instead of a literal. The check for a
    // non-empty text after the loop keeps two empty strings from passing as equal.
    EXPECT_EQ(GetStrRightsNotice(lang), GetStrRightsNotice(0));
    // Pages run from 1 to 7. Any other number, tried here as 0, 8 and -3, gives this title, and it
    // stays English in all languages.
    EXPECT_EQ(GetStrPageTitle(0, lang), "MODE NOT AVAILABLE");
    EXPECT_EQ(GetStrPageTitle(8, lang), "MODE NOT AVAILABLE");
    EXPECT_EQ(GetStrPageTitle(-3, lang), "MODE NOT AVAILABLE");
    // Pages 5, 6 and 7 share one title in each language, so a translation of page 5 has to show on
    // all three.
    EXPECT_EQ(GetStrPageTitle(6, lang), GetStrPageTitle(5, lang));
    EXPECT_EQ(GetStrPageTitle(7, lang), GetStrPageTitle(5, lang));
  }
  EXPECT_FALSE(GetStrRightsNotice(0).empty());
  EXPECT_EQ(GetStrNo(3), "NO");
  EXPECT_EQ(GetStrNo(6), "NO");
  EXPECT_EQ(GetStrUpdate(2), "UPDATE");
  for (int lang : {3, 6, 7}) EXPECT_EQ(GetStrFirmware(lang), "firmware") << lang;
  // German writes the noun with a capital inside sentences and compounds
  // ("Firmware-Datei").
  EXPECT_EQ(GetStrFirmware(2), "Firmware");
  EXPECT_NE(GetStrBackupFailed(2).find("vorherige Firmware-Datei"), std::string::npos);
  EXPECT_EQ(GetStrVersion(1), "Version");
  EXPECT_EQ(GetStrVersion(2), "Version");
  EXPECT_EQ(GetStrOnlineHelpMenu(7), "Online Help");
}

TEST(TextFunctions, PageTitlesInEnglish) {
  // The array is indexed by page number. Its first and last entries belong to 0 and 8, the invalid
  // pages on either side of 1 to 7.
  const char* expected[] = {"MODE NOT AVAILABLE", "WELCOME", "DEVICE RECOGNITION", "FIRMWARE UPDATE",
                            "FIRMWARE RESTORE", "DEVICE SETTING", "DEVICE SETTING", "DEVICE SETTING",
                            "MODE NOT AVAILABLE"};
  for (int page = 0; page <= 8; ++page) EXPECT_EQ(GetStrPageTitle(page, 0), expected[page]) << page;
}

// The date pattern is a fixed entry of every language file: each language
// writes day, month and year in its own order, and a day up to the 12th must
// not read as a month. 7 March 2024 shows the order.
TEST(DateTime, PatternPerLanguageAndFormatting) {
  // Fields not set below stay zero. None of the patterns uses the day of the week or of the year,
  // so those need no real values.
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so 2024 is stored as 124 and March as 2.
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;  // March
  t.tm_mday = 7;
  // Hour, minute and second have one digit each, so the expected "09:05:03" also shows that they
  // are padded with zeros.
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 3;
  struct Case { int nLanguage; const char* pattern; const char* expected; };
  // Each row gives both the pattern and the finished text, so a failure tells a changed pattern
  // from a fault in the formatting.
  const Case cases[] = {
      {0, "%m/%d/%Y %H:%M:%S", "03/07/2024 09:05:03"},   // en
      {1, "%d/%m/%Y %H:%M:%S", "07/03/2024 09:05:03"},   // fr
      {2, "%d.%m.%Y %H:%M:%S", "07.03.2024 09:05:03"},   // de
      {3, "%d/%m/%Y %H:%M:%S", "07/03/2024 09:05:03"},   // it
      {4, "%Y/%m/%d %H:%M:%S", "2024/03/07 09:05:03"},   // ja
      {5, "%Y.%m.%d %H:%M:%S", "2024.03.07 09:05:03"},   // ko
      {6, "%d/%m/%Y %H:%M:%S", "07/03/2024 09:05:03"},   // es
      {7, "%d-%m-%Y %H:%M:%S", "07-03-2024 09:05:03"},   // nl
      {8, "%d.%m.%Y %H:%M:%S", "07.03.2024 09:05:03"},   // ru
      {9, "%Y/%m/%d %H:%M:%S", "2024/03/07 09:05:03"},   // zh
      {10, "%d.%m.%Y %H:%M:%S", "07.03.2024 09:05:03"},  // fi
      {11, "%d/%m/%Y %H:%M:%S", "07/03/2024 09:05:03"},  // cs
      {12, "%d/%m/%Y %H:%M:%S", "07/03/2024 09:05:03"},  // pl
      {-1, "%m/%d/%Y %H:%M:%S", "03/07/2024 09:05:03"},  // outside the languages: English
      {13, "%m/%d/%Y %H:%M:%S", "03/07/2024 09:05:03"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetStrDateTimeFormat(c.nLanguage), c.pattern) << c.nLanguage;
    EXPECT_EQ(FormatDateTime(t, c.nLanguage), c.expected) << c.nLanguage;
  }

  // The local result depends on the time zone of the machine, so no literal can be expected. The
  // same moment is converted here with localtime_r and formatted, and both ways must agree.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  EXPECT_EQ(FormatLocalDateTime(now, 2), FormatDateTime(local, 2));
}

TEST(StatusSentences, PageGuideInEnglish) {
  struct Case { int nPage; int nUsbStatus; const char* expected; };
  // The backup hint appears only on pages 3 and 4, and only from status 0x8000 upwards: 0x7FFF
  // gives none, 0x8000 and 0xD510 do. The negative values -1 and -0x8000 give none although their
  // bit 0x8000 is set, so the status counts as a signed number, not as a bit mask.
  const Case cases[] = {
      {1, 0, "Press NEXT to proceed."},
      {1, 0xD510, "Press NEXT to proceed."},
      {2, 0xD510, "Ready for DEVICE RECOGNITION"},
      {3, 0x5510, "Ready for FIRMWARE UPDATE"},
      {3, 0xD510, "Ready for FIRMWARE UPDATE. Cannot make backup firmware."},
      {3, 0x8000, "Ready for FIRMWARE UPDATE. Cannot make backup firmware."},
      {3, 0x7FFF, "Ready for FIRMWARE UPDATE"},
      {3, -1, "Ready for FIRMWARE UPDATE"},
      {4, 0xD510, "Ready for FIRMWARE RESTORE. Cannot make backup firmware."},
      {4, -0x8000, "Ready for FIRMWARE RESTORE"},
      {5, 0xD510, "Ready for DEVICE SETTING"},
      {6, 0, "Ready for DEVICE SETTING"},
      {7, 0, "Ready for DEVICE SETTING"},
      {0, 0, ""},
      {8, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(GetStrPageGuide(c.nPage, c.nUsbStatus, 0), c.expected) << c.nPage;
}

TEST(StatusSentences, OperationSentencesInEnglish) {
  struct Case { int nPage; const char* running; const char* succeeded; const char* failed; };
  // Some success texts come back with their "%s" slots still open, so they are templates and not
  // finished sentences. Page 1 has no failure text, and pages 0 and 8 have no texts at all.
  const Case cases[] = {
      {0, "", "", ""},
      {1, "On selecting device.", "%s selected. %s", ""},
      {2, "On recognizing device.", "Device recognized successfully. %s", "Failed to recognize device"},
      {3, "On updating firmware.", "Firmware updated successfully", "Failed to update firmware"},
      {4, "On restoring firmware.", "Firmware restored successfully", "Failed to restore firmware"},
      {5, "On saving device setting.", "Device setting saved successfully", "Failed to save device setting"},
      {6, "On saving device setting.", "Device setting saved successfully", "Failed to save device setting"},
      {7, "On saving device setting.", "Device setting saved successfully", "Failed to save device setting"},
      {8, "", "", ""},
  };
  for (const Case& c : cases) {
    // The middle argument changes nothing.
    for (int usb : {0, 0xD510, -1}) {
      // The three calls use languages 13, 0 and -1, which all mean English, so one expected text
      // serves them and the fallback is covered as well.
      EXPECT_EQ(GetStrOperationRunning(c.nPage, usb, 13), c.running) << c.nPage;
      EXPECT_EQ(GetStrOperationSucceeded(c.nPage, usb, 0), c.succeeded) << c.nPage;
      EXPECT_EQ(GetStrOperationFailed(c.nPage, usb, -1), c.failed) << c.nPage;
    }
  }
  EXPECT_EQ(GetStrFirmwareNotSupported(0),
            "Firmware version is not supported by the Mirkal NOVA. Update to the latest version of Mirkal NOVA "
            "firmware.");
}

// Every complete sentence comes out filled, in every language: no slot left
// over, nothing lost.
TEST(StatusSentences, CompleteSentencesHaveNoSlotLeftInAnyLanguage) {
  for (int lang : kEveryIndex) {
    // Pages outside 1 to 7 are left out because their guide is empty and could not contain a
    // title.
    for (int page = 1; page <= 7; ++page) {
      for (int usb : {0, 0xD510}) {
        const std::string guide = GetStrPageGuide(page, usb, lang);
        EXPECT_EQ(guide.find("%s"), std::string::npos) << guide;
        // The guide for page 1 names the NEXT button; the others name their own page title. Both
        // are looked up in the same language, so a sentence that mixes languages fails.
        EXPECT_NE(guide.find(page == 1 ? GetStrNext(lang) : GetStrPageTitle(page, lang)), std::string::npos) << guide;
        if (usb != 0 && (page == 3 || page == 4)) {
          EXPECT_NE(guide.find(GetStrCannotMakeBackup(lang)), std::string::npos) << guide;
        }
      }
    }
    // These texts may contain no percent sign at all, which also catches a slot other than "%s".
    // Model 0x4040 fills the two-button sentence with [L] and [R].
    for (const std::string& s : {GetStrSaveChanges(lang), GetStrHoldButton(0x4040, lang),
                                  GetStrHoldTwoButtons(0x4040, lang), GetStrBackupFailed(lang),
                                  GetStrNextCaption(lang), GetStrRestoreLinkCaption(lang)})
      EXPECT_EQ(s.find('%'), std::string::npos) << s;
  }
}

TEST(MainWindowTexts, CaptionsAndMessagesInEnglish) {
  // The spaces and the arrow are part of the caption: forward captions end with ">", and those
  // that lead back start with "<".
  EXPECT_EQ(GetStrNextCaption(0), "NEXT        >  ");
  EXPECT_EQ(GetStrBackCaption(0), "  <       BACK");
  EXPECT_EQ(GetStrNewDeviceCaption(0), "NEW DEVICE  >  ");
  EXPECT_EQ(GetStrUpdateLinkCaption(0), "  <  FIRMWARE UPDATE");
  EXPECT_EQ(GetStrRestoreLinkCaption(0), "FIRMWARE RESTORE  >  ");
  EXPECT_EQ(GetStrUpdateCaption(0), "UPDATE");
  EXPECT_EQ(GetStrRestoreCaption(0), "RESTORE");
  EXPECT_EQ(GetStrSaveCaption(0), "SAVE");
  EXPECT_EQ(GetStrSaveChanges(0), "Would you like to save DEVICE SETTING changes?");
  EXPECT_EQ(GetStrAboutMenu(0), "About...");
  EXPECT_EQ(GetStrOnlineHelpMenu(0), "Online Help");
  EXPECT_EQ(GetStrDiagnosticLogMenu(0), "Diagnostic Log");
  EXPECT_EQ(GetStrCloseMenu(0), "Close");
  // The address comes from the program's own constant, so this checks where it stands in the
  // message and not its value.
  EXPECT_EQ(GetStrBackupFailed(0),
            std::string("Creating a backup file for FIRMWARE RESTORE has failed. For FIRMWARE RESTORE, download the "
                        "previous firmware file from ") +
                kMakerWebSite +
                ", and update the file manually using the Device Manager's FIRMWARE UPDATE. To continue, click the "
                "[OK] button below.");
  // A caption follows the language of its word.
  EXPECT_EQ(GetStrNextCaption(3), GetStrNext(3) + "        >  ");
}

TEST(MainWindowTexts, HoldInstructionsNameTheModelsButtons) {
  struct Case { int nModel; const char* one; const char* first; const char* second; };
  // Several rows sit on both sides of a change. 0x5620 and 0x5624 use [-] for one button, while
  // 0x5619 and 0x5625 next to them use the Phone Button; 0x4110 and 0x4113 use the Center Button,
  // but 0x410F and 0x4114 do not. Model 0 gets the same buttons as 0x4D10.
  const Case cases[] = {
      {0, "Phone Button", "Jog Dial", "Phone Button"},
      {0x4D10, "Phone Button", "Jog Dial", "Phone Button"},
      {0x2010, "[-] Button", "[+] Button", "[-] Button"},
      {0x3300, "[-] Button", "Jog Dial", "Phone Button"},
      {0x5520, "[-] Button", "Jog Dial", "Phone Button"},
      {0x5562, "[-] Button", "Jog Dial", "Phone Button"},
      {0x5526, "[-] Button", "Center Button", "[+] Button"},
      {0x6114, "[-] Button", "Center Button", "[+] Button"},
      {0x5619, "Phone Button", "Jog Dial", "Phone Button"},
      {0x5620, "[-] Button", "[+] Button", "[-] Button"},
      {0x5624, "[-] Button", "[+] Button", "[-] Button"},
      {0x5625, "Phone Button", "Jog Dial", "Phone Button"},
      {0x2020, "Center Button", "Center Button", "[+] Button"},
      {0x410F, "Phone Button", "Jog Dial", "Phone Button"},
      {0x4110, "Center Button", "Center Button", "[+] Button"},
      {0x4113, "Center Button", "Center Button", "[+] Button"},
      {0x4114, "Phone Button", "Jog Dial", "Phone Button"},
      {0x4D20, "Center Button", "Center Button", "[+] Button"},
      {0x4040, "[L] Button", "[L] Button", "[R] Button"},
      {0x5210, "Pairing Button", "PTT Button", "Pairing Button"},
  };
  for (const Case& c : cases) {
    // The model is printed in hexadecimal so that a failure can be matched with its row above.
    EXPECT_EQ(GetStrHoldButton(c.nModel, 0),
              std::string("Press and hold the ") + c.one + " until this message disappears.")
        << std::hex << c.nModel;
    // The order of the two buttons counts: 0x2010 must read "[+] Button and [-] Button", although
    // its single-button text names [-].
    EXPECT_EQ(GetStrHoldTwoButtons(c.nModel, 0),
              std::string("Press and hold the ") + c.first + " and " + c.second + " until this message disappears.")
        << std::hex << c.nModel;
  }
}
