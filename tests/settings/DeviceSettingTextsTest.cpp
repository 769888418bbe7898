// The texts of the device settings page: every help text in every language,
// the few that stay English, the ones that depend on the device, the slots
// a caller fills, the names the callers use, and the table check itself.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "device/DeviceProfile.h"
#include "settings/DeviceSettingTexts.h"
#include "text/Format.h"
#include "text/TextTables.h"
#include "text/Texts.h"

namespace {

// Checks the device settings page's texts by asking the text functions for each help and language
// and testing properties rather than full translations: a bracketed title, a difference from
// English, filled slots. Small helpers supply a device profile of a chosen firmware, turn a loop
// index into a help and tell which languages are to read English. The profile matters because some
// wording changes with the firmware. Patterns are fetched first, then filled with the label
// arguments and searched for leftover slots. The last tests feed made-up rows to the table check
// and compare the page's captions and notes with the English ones.
CDeviceProfile Firmware(int nMajor, int nMinor) {
  CDeviceProfile p;
  // The model is the same in every profile, so the tests vary texts by firmware and language only.
  p.m_nModel = 0x5510;
  p.m_nVersionMajor = nMajor;
  p.m_nVersionMinor = nMinor;
  return p;
}

// The loops count from 0 to kSettingHelpCount - 1 and cast, so the enumerators must stay
// contiguous from 0.
SettingHelp Help(int i) { return static_cast<SettingHelp>(i); }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The languages in which a help text is the English one on purpose.
std::set<int> EnglishOnPurpose(SettingHelp help) {
  const std::set<int> asian_and_others = {LANG_JAPANESE, LANG_KOREAN, LANG_RUSSIAN, LANG_CHINESE,
                                          LANG_FINNISH,  LANG_CZECH,  LANG_POLISH};
  switch (help) {
    case SettingHelp::AudioMixingShort:
    case SettingHelp::RoutePromptPriority:
    case SettingHelp::AutoOnOff:
    case SettingHelp::AutoOff:
    case SettingHelp::EssConfiguration:
    case SettingHelp::EssSensitivity:
      return asian_and_others;
    case SettingHelp::VoxSensitivityShort:
      return {LANG_CZECH, LANG_POLISH};
    case SettingHelp::SimpleUserInterface: {
      std::set<int> all;
      // Starts at 1 because index 0 is English itself.
      for (int l = 1; l < kUiLanguageCount; ++l) all.insert(l);
      return all;
    }
    // An empty set makes the caller demand a text of its own in each language other than English.
    default:
      return {};
  }
}

// Adding an English text to the tables on purpose means listing its languages in EnglishOnPurpose
// too, or the inequality below fails.
TEST(HelpTexts, EveryLanguageHasItsOwnTextExceptTheEnglishOnes) {
  const CDeviceProfile device = Firmware(1, 0);
  for (int i = 0; i < kSettingHelpCount; ++i) {
    const SettingHelp help = Help(i);
    SCOPED_TRACE(std::string(SettingHelpNameOf(help)));
    const std::string english = SettingHelpText(help, LANG_ENGLISH, device);
    // Stops the test here, since the next check reads the first character.
    ASSERT_FALSE(english.empty());
    EXPECT_EQ(english[0], '[') << "every help begins with its title";
    // Languages outside 1..12 read English.
    EXPECT_EQ(SettingHelpText(help, kUiLanguageCount, device), english);
    EXPECT_EQ(SettingHelpText(help, -1, device), english);
    const std::set<int> englishOnPurpose = EnglishOnPurpose(help);
    for (int l = 1; l < kUiLanguageCount; ++l) {
      const std::string text = SettingHelpText(help, l, device);
      if (englishOnPurpose.count(l) != 0) {
        // Only the title line is compared: an English text in another language may use a second
        // wording, as Auto on-off does in Japanese. Without a line break find gives npos and
        // substr keeps the whole text.
        EXPECT_EQ(text.substr(0, text.find('\n')), english.substr(0, english.find('\n'))) << l;
        // The bodies are not compared above, so this at least rules out these two names turning up
        // in place of a wording.
        EXPECT_FALSE(Contains(text, "ESSStatusInfo") || Contains(text, "ESSSensitivityInfo")) << l;
      } else {
        EXPECT_NE(text, english) << "language " << l;
      }
    }
  }
}

TEST(HelpTexts, TextsThatDependOnLanguageOrFirmware) {
  // The video mode describes loop recording from firmware 2.0 on; the Polish
  // text stays the first one.
  const std::string older = SettingHelpText(SettingHelp::VideoMode, LANG_ENGLISH, Firmware(1, 9));
  // 1.9 and 2.0 lie on either side of the change; 3.1 below shows that the newer text holds for
  // later major versions as well.
  const std::string newer = SettingHelpText(SettingHelp::VideoMode, LANG_ENGLISH, Firmware(2, 0));
  EXPECT_FALSE(Contains(older, "loop recording"));
  EXPECT_TRUE(Contains(newer, "loop recording mode"));
  EXPECT_EQ(SettingHelpText(SettingHelp::VideoMode, LANG_ENGLISH, Firmware(3, 1)), newer);
  // German changes with the firmware too, so the step is not one of the English text alone.
  EXPECT_NE(SettingHelpText(SettingHelp::VideoMode, LANG_GERMAN, Firmware(2, 0)),
            SettingHelpText(SettingHelp::VideoMode, LANG_GERMAN, Firmware(1, 9)));
  EXPECT_EQ(SettingHelpText(SettingHelp::VideoMode, LANG_POLISH, Firmware(2, 0)),
            SettingHelpText(SettingHelp::VideoMode, LANG_POLISH, Firmware(1, 9)));

  // Auto on-off: the second English wording in Japanese, the first in Czech.
  const CDeviceProfile device = Firmware(1, 0);
  EXPECT_TRUE(Contains(SettingHelpText(SettingHelp::AutoOnOff, LANG_JAPANESE, device), "Nimbra"));
  EXPECT_TRUE(Contains(SettingHelpText(SettingHelp::AutoOnOff, LANG_CZECH, device), "120 seconds"));
  EXPECT_TRUE(Contains(SettingHelpText(SettingHelp::AutoOff, LANG_CHINESE, device), "[Auto Off]\n"));
  EXPECT_EQ(SettingHelpText(SettingHelp::SimpleUserInterface, LANG_KOREAN, device),
            "[Simple User Interface]\nSimple User Interface.");
}

TEST(HelpTexts, TheEnhancedDataRateHelpNamesTheSupportAddress) {
  for (int l = 0; l < kUiLanguageCount; ++l) {
    const std::string text = SettingHelpText(SettingHelp::Edr, l, Firmware(1, 0));
    EXPECT_TRUE(Contains(text, std::string("(") + kSupportEmailAddress + ")")) << l;
    // The address is already in the text when it is returned. Looking for a bare percent sign
    // catches a leftover slot of whatever kind, and would also fail on a literal percent sign.
    EXPECT_FALSE(Contains(text, "%")) << l;
    EXPECT_EQ(text.back(), '\n') << l;
  }
}

// Every slot of every help text is filled by its caller's arguments, and the
// four texts with the setting's own name get that name in the languages that
// name it from the label tables.
TEST(HelpTexts, FilledTextsHoldNoSlotInAnyLanguage) {
  // Firmware 2.0 selects the newer video mode text, so that is the wording searched for slots
  // here.
  const CDeviceProfile device = Firmware(2, 0);
  for (int i = 0; i < kSettingHelpCount; ++i) {
    const SettingHelp help = Help(i);
    for (int l = 0; l < kUiLanguageCount; ++l) {
      const std::string pattern = SettingHelpText(help, l, device);
      std::vector<std::string> args = HelpLabelArguments(help, l);
      // No label arguments means the names come from the caller; two sample names stand for them.
      // Patterns with fewer slots get both as well, so FormatText has to accept surplus arguments.
      if (args.empty()) args = {"Mirkal NOVA", "Mirkal NOVA"};
      const std::string text = FormatText(pattern, args);
      EXPECT_FALSE(Contains(text, "%s")) << SettingHelpNameOf(help) << " " << l;
    }
  }
  struct LabelCase {
    SettingHelp help;
    const TextTable& label;
  } labels[] = {{SettingHelp::AudioBoost, g_strSettingAudioBoost},
                {SettingHelp::HdIntercom, g_strSettingHdIntercom},
                {SettingHelp::NoiseShield, g_strSettingNoiseReduction},
                {SettingHelp::VoxIntercom, g_strSettingVoxIntercom}};
  for (const LabelCase& c : labels) {
    for (int l = 0; l < kUiLanguageCount; ++l) {
      const std::string pattern = SettingHelpText(c.help, l, device);
      const int nSlots = CountTextSlots(pattern.c_str());
      // Languages outside the label group write the setting's name out in the text itself and so
      // must have no slot at all.
      EXPECT_EQ(nSlots, IsLabelSlotLanguage(l) ? LabelSlotCount(c.help) : 0) << SettingHelpNameOf(c.help) << " " << l;
      if (!IsLabelSlotLanguage(l)) continue;
      const std::string text = FormatText(pattern, HelpLabelArguments(c.help, l));
      // rfind from position 0 can match only at the start, so this is a "begins with" test: the
      // first slot is the title and must hold the label of the same language.
      EXPECT_EQ(text.rfind("[" + c.label[l] + "]\n", 0), 0u) << text;
    }
  }
  // The noise shield keeps its trade-mark name in every language.
  EXPECT_EQ(FormatText(SettingHelpText(SettingHelp::NoiseShield, LANG_RUSSIAN, device),
                       HelpLabelArguments(SettingHelp::NoiseShield, LANG_RUSSIAN))
                .rfind("[Intercom Noise Shield™]\n", 0),
            0u);
}

TEST(HelpTexts, NamesAndTheirAliases) {
  for (int i = 0; i < kSettingHelpCount; ++i) {
    const std::string_view name = SettingHelpNameOf(Help(i));
    EXPECT_EQ(name.rfind("GetStrHelp", 0), 0u);
    // The round trip also keeps names unique: if two helps shared one, the lookup could return
    // only one of them and the other would fail.
    EXPECT_EQ(FindSettingHelp(name), Help(i)) << name;
  }
  const struct {
    const char* name;
    SettingHelp help;
  } aliases[] = {
      {"GetStrHelpNoiseControl", SettingHelp::NoiseShield},
      {"GetStrHelpIntercomNoiseShield", SettingHelp::NoiseShield},
      {"GetStrHelpOverlaySensitivity", SettingHelp::BackdropSensitivity},
      {"GetStrHelpOverlaySensitivityFormat", SettingHelp::BackdropSensitivityFormat},
      {"GetStrHelpNavigationSystem", SettingHelp::RoutePromptPriority},
  };
  // An alias leads to a help by lookup only; SettingHelpNameOf gives a single name for each help.
  for (const auto& a : aliases) EXPECT_EQ(FindSettingHelp(a.name), a.help) << a.name;
  // The usual prefix is not enough: an unknown name gives no value rather than some default help.
  EXPECT_FALSE(FindSettingHelp("GetStrHelpRdsAf").has_value());
  EXPECT_FALSE(FindSettingHelp("").has_value());
}

TEST(HelpTexts, TheTableCheckCatchesALostOrStraySlot) {
  // Builds a row from three texts: English at index 0, one for the languages that take the
  // setting's name from the label tables, and one for the rest.
  auto row = [](const char* english, const char* others, const char* labelLanguages) {
    TextRow r{};
    for (int l = 0; l < kUiLanguageCount; ++l) {
      r[static_cast<std::size_t>(l)] = l == 0 ? english : IsLabelSlotLanguage(l) ? labelLanguages : others;
    }
    return r;
  };
  struct Case {
    const char* what;
    TextRow text;
    // How many slots the label languages must have although English has none. The same "[%s]\ny"
    // is a stray slot with 0, right with 1 and one short with 2.
    int nLabelSlots;
    bool bAccepted;
  } cases[] = {
      {"plain text", row("[A]\nb", "[X]\ny", "[X]\ny"), 0, true},
      {"slots kept", row("[A]\n%s b %s", "[X]\n%s y %s", "[X]\n%s y %s"), 0, true},
      {"slot lost", row("[A]\n%s b %s", "[X]\n%s y", "[X]\n%s y %s"), 0, false},
      {"stray slot", row("[A]\nb", "[X]\ny", "[%s]\ny"), 0, false},
      {"other slot kind", row("[A]\n%s b", "[X]\n%d y", "[X]\n%s y"), 0, false},
      {"line break lost", row("[A]\nb", "[X] y", "[X]\ny"), 0, false},
      {"label slot", row("[A]\nb", "[X]\ny", "[%s]\ny"), 1, true},
      {"two label slots", row("[A]\nb", "[X]\ny", "[%s]\n%s y"), 2, true},
      {"label slot missing", row("[A]\nb", "[X]\ny", "[X]\ny"), 1, false},
      {"label slot elsewhere", row("[A]\nb", "[%s]\ny", "[%s]\ny"), 1, false},
      {"label slot as number", row("[A]\nb", "[X]\ny", "[%d]\ny"), 1, false},
      {"one label slot short", row("[A]\nb", "[X]\ny", "[%s]\ny"), 2, false},
  };
  for (const Case& c : cases) EXPECT_EQ(HelpRowShapeMatches(c.text, c.nLabelSlots), c.bAccepted) << c.what;
  TextRow missing = row("[A]\nb", "[X]\ny", "[X]\ny");
  // The row is acceptable but for this entry, so only the null pointer can be the reason for
  // refusing it.
  missing[LANG_DUTCH] = nullptr;
  EXPECT_FALSE(HelpRowShapeMatches(missing, 0));
}

TEST(PageTexts, CaptionsAndNotes) {
  EXPECT_EQ(DefaultLabel(LANG_ENGLISH), "DEFAULT");
  // 99 is outside the languages and falls back to English.
  EXPECT_EQ(DefaultLabel(99), "DEFAULT");
  EXPECT_EQ(TimeoutRangeLabel(LANG_ENGLISH), "seconds (3 ~ 60)");
  // Only the word for seconds is translated; the range is appended unchanged.
  EXPECT_EQ(TimeoutRangeLabel(LANG_JAPANESE), GetStrSeconds(LANG_JAPANESE) + " (3 ~ 60)");
  EXPECT_EQ(NoteRestartText(LANG_ENGLISH), "NOTE: Changes will be applied after device restarts.");
  for (int l = 1; l < kUiLanguageCount; ++l) {
    EXPECT_NE(DefaultLabel(l), DefaultLabel(LANG_ENGLISH)) << l;
    EXPECT_NE(NoteRestartText(l), NoteRestartText(LANG_ENGLISH)) << l;
    EXPECT_NE(NoteOnboardAudioText(l), NoteOnboardAudioText(LANG_ENGLISH)) << l;
    // The abbreviation must survive translation in each note.
    EXPECT_TRUE(Contains(NoteOnboardAudioText(l), "EDR")) << l;
  }
}

}  // namespace
