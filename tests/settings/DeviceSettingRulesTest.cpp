// The rules of the device settings page without a window: where the fixed
// rows stand for each model and firmware, what their buttons show and store,
// what DEFAULT keeps of the device, and what the page shows.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "settings/DeviceSettingRules.h"
#include "text/Language.h"

namespace {

const char* RowName(int row) {
  static const char* const kNames[kLegacyRowCount] = {
      "VoxPhone", "VoxIntercom", "Edr",     "EdrNote",        "Plc",          "HighQualityA2dp", "MicBoost",
      "Sidetone", "NoiseShield", "Agc",     "TransmitGain",   "Timeout",      "Note"};
  return kNames[row];
}

// "rows/margin: Row number, ..." in row order of the page; "stay" for a row
// shown where it stands; "none" without fixed rows.
std::string Describe(const std::optional<LegacyLayout>& layout) {
  if (!layout) return "none";
  std::ostringstream s;
  s << layout->fRows << "/" << layout->nMargin << ":";
  for (int r = 0; r < kLegacyRowCount; ++r) {
    const float fRow = layout->fRowOf[r];
    if (fRow == kRowNotListed) continue;
    s << " " << RowName(r) << " ";
    if (fRow == kRowNotMoved) s << "stay";
    else s << fRow;
  }
  return s.str();
}

CDeviceProfile Device(int nModel, int nMajor, int nMinor) {
  CDeviceProfile p;
  p.m_nModel = nModel;
  p.m_nVersionMajor = nMajor;
  p.m_nVersionMinor = nMinor;
  return p;
}

TEST(LegacyLayouts, EachModelAndFirmwareBandHasItsRows) {
  struct Case {
    int nModel, nMajor, nMinor;
    const char* expected;
  } cases[] = {
      {0x2010, 1, 0, "6/2: VoxPhone 1 Edr 2 HighQualityA2dp 3 Note 7"},
      {0x4D05, 1, 1, "6.5/5: VoxPhone 1 Edr 2 EdrNote 3 Plc 4.5 Note 7"},
      {0x4D05, 1, 2, "6/2: VoxPhone 1 Edr 2 HighQualityA2dp 3 Note 7"},
      {0x4D65, 1, 9, "6/2: VoxPhone 1 Edr 2 HighQualityA2dp 3 Note 7"},
      {0x4D65, 2, 0, "6/2: VoxPhone 1 Edr 2 HighQualityA2dp 3 Sidetone 4 Note 7"},
      {0x4D85, 0, 1, "6/2: VoxPhone 1 Edr 2 HighQualityA2dp 3 Sidetone 4 Note 7"},
      {0x4D06, 9, 9, "6/2: VoxPhone 1 Edr 2 HighQualityA2dp 3 Sidetone 4 Note 7"},
      {0x6000, 1, 0, "7/5: VoxPhone 1 Edr 2 HighQualityA2dp 3 Sidetone 4 Note 7"},
      {0x2020, 1, 0, "7/5: VoxPhone 1 VoxIntercom 2 Edr 3 HighQualityA2dp 4 Sidetone 5 Note 7"},
      {0x2020, 1, 1, "7/5: VoxPhone 1 VoxIntercom 2 Edr 3 HighQualityA2dp 4 Sidetone 5 NoiseShield 6 Note 7"},
      {0x4D76, 1, 0, "7/2: VoxPhone 1 VoxIntercom 2 Edr 3 HighQualityA2dp 4 Sidetone 5 Note 7"},
      {0x4021, 1, 0, "6/2: VoxPhone 1 Note 7"},
      {0x6430, 1, 0, "6/2: VoxPhone 1 Note stay"},
      {0x6490, 1, 0, "6/2: VoxPhone 1 Edr 2 Note stay"},
      {0x4040, 1, 0, "7/5: Sidetone 1 Note 7"},
      {0x4D21, 1, 0, "7/5: Sidetone 1 Note 6"},
      {0x4113, 1, 0, "7/5: Edr 1 HighQualityA2dp 2 Note 7"},
      {0x4120, 1, 0, "7/5: Edr 1 HighQualityA2dp 2 Sidetone 3 NoiseShield 4 Agc 5 Note 7"},
      {0x6121, 1, 0, "7/5: Edr 1 HighQualityA2dp 2 Sidetone 3 NoiseShield 4 Note 5"},
      {0x5210, 1, 0, "4/5: TransmitGain stay Timeout stay Note 7"},
      // The two series with firmware-dependent rows, at each threshold.
      {0x4D10, 3, 9, "6.5/5: VoxPhone 1 VoxIntercom 2 Edr 3 EdrNote 4 Note 7"},
      {0x4D10, 4, 0, "7.5/5: VoxPhone 1 VoxIntercom 2 Edr 3 EdrNote 4 Plc 5.5 Note 7"},
      {0x4D10, 4, 1,
       "9.5/2: VoxPhone 1 VoxIntercom 2 Edr 3 EdrNote 4 Plc 5.5 HighQualityA2dp 6.5 MicBoost 7.5 Note 8.5"},
      {0x4D10, 4, 2, "8/5: VoxPhone 1 VoxIntercom 2 Edr 3 HighQualityA2dp 4 MicBoost 5 Note 7"},
      {0x4D40, 4, 9, "8/5: VoxPhone 1 VoxIntercom 2 Edr 3 HighQualityA2dp 4 MicBoost 5 Note 7"},
      {0x4D40, 5, 0, "8/5: VoxPhone 1 VoxIntercom 2 Edr 3 HighQualityA2dp 4 MicBoost 6 Sidetone 5 Note 7"},
      {0x5080, 4, 1, "8.5/2: VoxPhone 1 VoxIntercom 2 Edr 3 EdrNote 4 Plc 5.5 HighQualityA2dp 6.5 Note 7.5"},
      {0x5080, 4, 2, "7/5: VoxPhone 1 VoxIntercom 2 Edr 3 HighQualityA2dp 4 Note 7"},
      {0x5080, 5, 0, "7/5: VoxPhone 1 VoxIntercom 2 Edr 3 HighQualityA2dp 4 Sidetone 5 Note 7"},
      {0x5020, 5, 0, "7/5: VoxPhone 1 VoxIntercom 2 Edr 3 HighQualityA2dp 4 Note 7"},
      // Grid models and unknown codes have no fixed rows.
      {0x3110, 1, 0, "none"},
      {0x6461, 1, 0, "none"},
      {0x0000, 1, 0, "none"},
      {0x1234, 1, 0, "none"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(FindLegacyLayout(c.nModel, Device(c.nModel, c.nMajor, c.nMinor))), c.expected)
        << std::hex << c.nModel << std::dec << " " << c.nMajor << "." << c.nMinor;
  }
}

TEST(LegacyLayouts, GridModelsPlaceOnlyDefaultAndCancel) {
  EXPECT_TRUE(IsSettingsGridModel(0x3110));
  EXPECT_TRUE(IsSettingsGridModel(0x6900));
  EXPECT_FALSE(IsSettingsGridModel(0x4D10));
  EXPECT_FALSE(IsSettingsGridModel(0x1234));

  struct Case {
    int nModel, nMajor, nMinor;
    float fRows;  // 0: the buttons keep their place
    int nMargin;
  } cases[] = {
      {0x3110, 1, 0, 7, 5}, {0x3340, 1, 0, 6, 2}, {0x6700, 1, 0, 6, 2},
      {0x4210, 1, 0, 4, 5}, {0x4210, 1, 1, 6, 5}, {0x4210, 1, 2, 7, 5},
      {0x2030, 1, 0, 0, 0}, {0x6800, 1, 0, 0, 0}, {0x4D10, 4, 1, 0, 0},
  };
  for (const Case& c : cases) {
    const std::optional<RowPlacement> place = GridButtonPlacement(c.nModel, Device(c.nModel, c.nMajor, c.nMinor));
    SCOPED_TRACE(testing::Message() << std::hex << c.nModel << std::dec << " " << c.nMajor << "." << c.nMinor);
    if (c.fRows == 0) {
      EXPECT_FALSE(place.has_value());
      continue;
    }
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->fRows, c.fRows);
    EXPECT_EQ(place->nMargin, c.nMargin);
  }
}

TEST(PlaceInRow, RowsOfAnEvenlyDividedPage) {
  // 310 pixels, margins of 5: eight rows of 37.5 pixels; a 20-pixel control
  // stands in the middle of its row.
  EXPECT_EQ(PlaceInRowTop(310, 8, 5, 1, 20), 51);
  EXPECT_EQ(PlaceInRowTop(310, 8, 5, 0, 20), 13);
  // Fewer than eight rows count as eight.
  EXPECT_EQ(PlaceInRowTop(310, 6.5f, 5, 3, 20), PlaceInRowTop(310, 8, 5, 3, 20));
  EXPECT_EQ(PlaceInRowTop(310, 4, 5, 7, 20), PlaceInRowTop(310, 8, 5, 7, 20));
  // More rows stand closer together.
  EXPECT_LT(PlaceInRowTop(310, 8.5f, 5, 3, 20), PlaceInRowTop(310, 8, 5, 3, 20));
  // Fractional rows lie between their neighbours.
  EXPECT_GT(PlaceInRowTop(310, 9.5f, 2, 5.5f, 20), PlaceInRowTop(310, 9.5f, 2, 5, 20));
  EXPECT_LT(PlaceInRowTop(310, 9.5f, 2, 5.5f, 20), PlaceInRowTop(310, 9.5f, 2, 6, 20));
  // A control taller than its row stands at the row's top, not above it.
  EXPECT_EQ(PlaceInRowTop(310, 8, 5, 2, 60), 5 + 75);
}

TEST(LegacyValues, EnableStatesOfTheEditedProfile) {
  CDeviceProfile p;
  p.m_nHandsfreeVox = 1;
  p.m_nIntercomVox = 0;
  p.m_nEdrOff = 0;  // EDR on
  p.m_nIntercomNoiseShield = 1;  // stored 1: Disable
  p.m_nAutoGainControl = 0;      // stored 0: Enable
  EXPECT_TRUE(IsLegacyEnableOn(kLegacyVoxPhone, 0x4D10, p));
  EXPECT_FALSE(IsLegacyEnableOn(kLegacyVoxIntercom, 0x4D10, p));
  EXPECT_TRUE(IsLegacyEnableOn(kLegacyEdr, 0x4D10, p));
  EXPECT_FALSE(IsLegacyEnableOn(kLegacyNoiseShield, 0x4120, p));
  EXPECT_TRUE(IsLegacyEnableOn(kLegacyAutoGainControl, 0x4120, p));
  p.m_nEdrOff = 1;
  EXPECT_FALSE(IsLegacyEnableOn(kLegacyEdr, 0x4D10, p));

  // The word-0 models read word 0 instead of the members.
  CDeviceProfile w;
  w.m_nHandsfreeVox = 1;
  w.m_nBasicSetting[0] = 0x10000 | (1 << 1) | (1 << 2);  // bit 1 VOX intercom, bit 2 EDR off
  EXPECT_FALSE(IsLegacyEnableOn(kLegacyVoxPhone, 0x4D06, w)) << "bit 0 is clear";
  EXPECT_TRUE(IsLegacyEnableOn(kLegacyVoxIntercom, 0x4D76, w));
  EXPECT_FALSE(IsLegacyEnableOn(kLegacyEdr, 0x4D76, w));
  EXPECT_FALSE(IsLegacyEnableOn(kLegacyHighQualityA2dp, 0x4D16, w));
  // VOX Intercom lives in word 0 for 0x4D76 only.
  w.m_nIntercomVox = 1;
  w.m_nBasicSetting[0] = 0;
  EXPECT_TRUE(IsLegacyEnableOn(kLegacyVoxIntercom, 0x4D06, w));
  EXPECT_FALSE(IsLegacyEnableOn(kLegacyVoxIntercom, 0x4D76, w));
}

TEST(LegacyValues, ClicksStoreIntoTheirMemberOrBit) {
  using P = CDeviceProfile;
  struct Case {
    LegacyRow row;
    int nModel;
    bool bEnable;
    int P::*member;  // null: word 0
    int nExpected;   // member value, or word 0 after the click
  };
  const Case cases[] = {
      {kLegacyVoxPhone, 0x4D10, true, &P::m_nHandsfreeVox, 1},
      {kLegacyVoxPhone, 0x4D10, false, &P::m_nHandsfreeVox, 0},
      {kLegacyEdr, 0x4D10, true, &P::m_nEdrOff, 0},
      {kLegacyEdr, 0x4D10, false, &P::m_nEdrOff, 1},
      {kLegacyPlc, 0x4D10, false, &P::m_nPlc, 0},
      {kLegacyHighQualityA2dp, 0x4D10, false, &P::m_nBitpoolRate, 0},
      {kLegacyMicrophoneBoost, 0x4D10, true, &P::m_nMicrophoneBoost, 1},
      {kLegacySidetone, 0x6000, false, &P::m_nSidetone, 0},
      {kLegacyNoiseShield, 0x4120, true, &P::m_nIntercomNoiseShield, 0},
      {kLegacyNoiseShield, 0x4120, false, &P::m_nIntercomNoiseShield, 1},
      {kLegacyAutoGainControl, 0x4120, true, &P::m_nAutoGainControl, 0},
      {kLegacyAutoGainControl, 0x4120, false, &P::m_nAutoGainControl, 1},
      {kLegacyVoxIntercom, 0x4D06, false, &P::m_nIntercomVox, 0},
      // Word-0 models: one bit changes, the rest of the word stays.
      {kLegacyVoxPhone, 0x4D06, false, nullptr, 0x15A5A & ~(1 << 0)},
      {kLegacyVoxIntercom, 0x4D76, false, nullptr, 0x15A5A & ~(1 << 1)},
      {kLegacyEdr, 0x4D16, true, nullptr, 0x15A5A & ~(1 << 2)},
      {kLegacyEdr, 0x4D16, false, nullptr, 0x15A5A | (1 << 2)},
      {kLegacyHighQualityA2dp, 0x4D86, true, nullptr, 0x15A5A | (1 << 5)},
      {kLegacySidetone, 0x4D76, true, nullptr, 0x15A5A | (1 << 8)},
  };
  for (const Case& c : cases) {
    CDeviceProfile p;
    p.m_nHandsfreeVox = p.m_nIntercomVox = p.m_nEdrOff = p.m_nPlc = p.m_nBitpoolRate = 1;
    p.m_nMicrophoneBoost = p.m_nSidetone = p.m_nIntercomNoiseShield = p.m_nAutoGainControl = 7;
    p.m_nBasicSetting[0] = 0x15A5A;
    const CDeviceProfile before = p;
    StoreLegacyChoice(c.row, c.bEnable, c.nModel, p);
    SCOPED_TRACE(testing::Message() << RowName(c.row) << " " << std::hex << c.nModel << " " << c.bEnable);
    if (c.member != nullptr) {
      EXPECT_EQ(p.*c.member, c.nExpected);
      EXPECT_EQ(p.m_nBasicSetting[0], 0x15A5A) << "word 0 untouched";
    } else {
      EXPECT_EQ(p.m_nBasicSetting[0], c.nExpected);
      CDeviceProfile rest = p;
      rest.m_nBasicSetting[0] = before.m_nBasicSetting[0];
      EXPECT_EQ(rest, before) << "no member changes";
    }
    // What a click stores is what the row shows afterwards.
    EXPECT_EQ(IsLegacyEnableOn(c.row, c.nModel, p), c.bEnable);
  }
}

TEST(LegacyValues, AWordZeroClickIsAChangeTheDeviceSees) {
  CDeviceProfile device = Device(0x4D76, 1, 0);
  device.m_nBasicSetting[0] = (1 << 0) | (1 << 5);
  CDeviceProfile edited = device;
  EXPECT_FALSE(device.IsModified(edited, false));
  StoreLegacyChoice(kLegacyHighQualityA2dp, false, 0x4D76, edited);
  EXPECT_EQ(edited.m_nBasicSetting[0], 1);
  EXPECT_TRUE(device.IsModified(edited, false));
  StoreLegacyChoice(kLegacyHighQualityA2dp, true, 0x4D76, edited);
  EXPECT_FALSE(device.IsModified(edited, false));
}

// DEFAULT on a device whose every word is 0x1FFFF: what the edited copy
// holds afterwards.
class DefaultButton : public ::testing::Test {
 protected:
  static CDeviceProfile FullDevice(int nModel, int nMajor, int nMinor) {
    CDeviceProfile d = Device(nModel, nMajor, nMinor);
    for (int& w : d.m_nBasicSetting) w = 0x1FFFF;
    d.m_nSidetone = 1;
    d.m_nVoxSensitivity[0] = 5;
    d.m_nHandsfreeVox = 0;
    return d;
  }
  static CDeviceProfile PureDefaults(const CDeviceProfile& device) {
    CDeviceProfile d;
    MakeDeviceSettingDefaults(&d, device);
    return d;
  }
  static CDeviceProfile PressDefault(const CDeviceProfile& device) {
    CDeviceProfile defaults;
    MakeDeviceSettingDefaults(&defaults, device);
    CDeviceProfile edited = device;
    ApplyDefaultButton(device.m_nModel, device, defaults, edited);
    return edited;
  }
};

TEST_F(DefaultButton, KeepsTheWordsEachModelKeeps) {
  struct Case {
    int nModel, nMajor, nMinor;
    std::vector<std::pair<int, int>> words;  // (word, value) that differ from the pure defaults
  };
  // Pure defaults of the 0x31xx/0x32xx headsets: word 0 is 0x1C21.
  const Case cases[] = {
      {0x3110, 3, 0, {{3, 0x1FFFF}}},
      {0x3110, 3, 1, {{3, 0x1C7FF}}},           // equaliser bits 11-13 cleared
      {0x3146, 1, 0, {{3, 0x1C3FF}}},           // and bit 10
      {0x3112, 2, 9, {}},                       // older firmware: the pure defaults
      {0x3112, 3, 0, {{3, 0x1C3FF}}},
      {0x3170, 1, 0, {{3, 0x187FF}}},           // bits 11-14 cleared, bit 10 set
      {0x3210, 1, 0, {{0, 0x1821}, {3, 0x187FF}, {4, 0x1FFFF}}},
      {0x3211, 1, 0, {{3, 0x187FF}, {4, 0x1FFFF}}},
      {0x3215, 1, 0, {{3, 0x187FF}, {4, 0x1FFF8}}},  // speakers 0 is stored as 8
      {0x3148, 1, 0, {{0, 0x1821}, {3, 0x187FF}}},
      {0x3156, 1, 0, {{3, 0x187FF}}},
      {0x3320, 1, 0, {{3, 0x187FF}}},
      {0x3128, 1, 0, {{3, 0x1FC7F}}},           // channel 1 after the kept word
      {0x5552, 1, 0, {{1, 0x1FE1F}}},           // word 0 gains bit 13 (checked below)
      {0x3052, 1, 0, {{1, 0x1FA1F}}},
      {0x3340, 1, 0, {{1, 0x1EE1F}}},
      {0x3400, 1, 0, {{1, 0x1EE1F}}},
      {0x5580, 1, 0, {{1, 0x1FE1F}}},
      {0x6320, 1, 0, {{1, 0x1FFFF}}},
      {0x4D06, 1, 0, {{0, 0x1FEFB}, {1, 0x1FFFF}}},
      {0x4D76, 1, 0, {{0, 0x1FEF9}, {1, 0x1FFFF}}},
      {0x3150, 1, 0, {{1, 0x1FFFF}}},
      {0x4210, 1, 6, {{4, 0x1FFFF}}},
      {0x6811, 1, 0, {{2, 0x1FFFF}}},
      {0x2010, 1, 0, {}},                       // no adjustment
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.nModel << std::dec << " " << c.nMajor << "." << c.nMinor);
    const CDeviceProfile device = FullDevice(c.nModel, c.nMajor, c.nMinor);
    CDeviceProfile expected = PureDefaults(device);
    for (const auto& [n, value] : c.words) expected.m_nBasicSetting[n] = value;
    if (c.nModel == 0x5552) expected.m_nBasicSetting[0] |= 1 << 13;
    EXPECT_EQ(PressDefault(device), expected);
  }
}

TEST_F(DefaultButton, TheSidetoneModelsKeepWordZeroWithoutSidetone) {
  const CDeviceProfile device = FullDevice(0x6038, 1, 0);
  const CDeviceProfile edited = PressDefault(device);
  EXPECT_EQ(edited.m_nBasicSetting[0], 0x1FEFF);
  EXPECT_EQ(edited.m_nBasicSetting[1], 0x1FA1F);
  EXPECT_EQ(edited.m_nSidetone, 0);
  EXPECT_EQ(edited.m_nVoxSensitivity[0], 2);
}

TEST_F(DefaultButton, RepeatsAndCancelsCleanly) {
  CDeviceProfile device = FullDevice(0x3112, 3, 0);
  device.m_nModel = 0x3112;
  CDeviceProfile defaults;
  MakeDeviceSettingDefaults(&defaults, device);
  CDeviceProfile edited = device;
  edited.m_nVersionMajor = 7;  // the edited copy keeps its own versions
  ApplyDefaultButton(0x3112, device, defaults, edited);
  const CDeviceProfile once = edited;
  ApplyDefaultButton(0x3112, device, defaults, edited);
  EXPECT_EQ(edited, once) << "DEFAULT twice gives the same copy";
  EXPECT_EQ(edited.m_nVersionMajor, 7);
  EXPECT_TRUE(device.IsModified(edited, false));

  ApplyCancelButton(device, edited);
  EXPECT_FALSE(device.IsModified(edited, false));
  EXPECT_EQ(edited.m_nBasicSetting, device.m_nBasicSetting);
  EXPECT_EQ(edited.m_nVersionMajor, 7);
}

TEST(PageView, WhatEachKindOfModelShows) {
  // A fixed-row model: its rows with the restart note (whose "..." button
  // the page shows where it shortens the note), no grid.
  const CDeviceProfile old = Device(0x4D10, 3, 9);
  SettingsPageView v = ComputeSettingsPageView(0x4D10, old, false);
  EXPECT_TRUE(v.bSetVisibility);
  EXPECT_TRUE(v.bRowsEnabled);
  EXPECT_TRUE(v.bNoteButtonEnabled);
  EXPECT_FALSE(v.bGridShown);
  for (int r = 0; r < kLegacyRowCount; ++r) {
    const bool bListed = r == kLegacyVoxPhone || r == kLegacyVoxIntercom || r == kLegacyEdr ||
                         r == kLegacyEdrNote || r == kLegacyNote;
    EXPECT_EQ(v.bRowShown[r], bListed) << RowName(r);
  }

  // A grid model: the grid and no fixed row, not even the "..." button.
  v = ComputeSettingsPageView(0x3110, Device(0x3110, 1, 0), false);
  EXPECT_TRUE(v.bGridShown && v.bGridEnabled && v.bSetGridWidths);
  for (bool b : v.bRowShown) EXPECT_FALSE(b);
  EXPECT_FALSE(v.bNoteButtonEnabled);

  // An unknown model: neither.
  v = ComputeSettingsPageView(0x1234, Device(0x1234, 1, 0), false);
  EXPECT_FALSE(v.bGridShown);
  for (bool b : v.bRowShown) EXPECT_FALSE(b);
  EXPECT_FALSE(v.bNoteButtonEnabled);

  // Busy: nothing changes its visibility, every button goes grey.
  v = ComputeSettingsPageView(0x4D10, old, true);
  EXPECT_FALSE(v.bSetVisibility);
  EXPECT_FALSE(v.bRowsEnabled || v.bNoteButtonEnabled || v.bGridEnabled);
}

TEST(PageView, GridColumnWidths) {
  EXPECT_EQ(SettingsGridColumnWidths(0x5510, LANG_RUSSIAN), (std::array<int, 3>{30, 280, 200}));
  EXPECT_EQ(SettingsGridColumnWidths(0x5510, LANG_ENGLISH), (std::array<int, 3>{30, 310, 170}));
  EXPECT_EQ(SettingsGridColumnWidths(0x3110, LANG_RUSSIAN), (std::array<int, 3>{30, 310, 170}));
}

}  // namespace
