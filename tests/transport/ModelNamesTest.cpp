// The model-name table: rows of each form, lookups that must fail, and the
// other tables of model codes that rely on it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "transport/HidIdentification.h"
#include "transport/KnownDevices.h"
#include "transport/ModelNames.h"

namespace {

TEST(ModelNames, DisplayAndCompactForms) {
  struct Case {
    int model;
    const char* display;
    const char* compact;
  };
  const Case cases[] = {
      {0x2010, "ZT.LINK", "ZT-LINK"},                // first row
      {0x2110, "Brisk Chorus V", "BCV"},             // compact name of its own
      {0x3010, "Bluetooth Capture Kit", "Fexo"},
      {0x3052, "Belvo", "BelvoGen"},                 // same display name as 0x3050
      {0x3050, "Belvo", "Belvo"},
      {0x4D05, "Kelsa", "Kelsa"},
      {0x4D06, "Kelsa", "QCCKELSA"},
      {0x4D10, "Korvan", "Korvan"},
      {0x4D21, "Sure-to-Suit", "QVL_KorvanT"},
      {0x4D75, "Kelsa_TeamLink", "Kelsa_TeamLink"},
      {0x4D76, "Kelsa_Teamlink", "QCCKELSA_TEAMLINKGEN"},
      {0x5620, "Zorvin Omex/OmexApex", "Zorvin_Omex_OmexApex"},
      {0x3341, "O-LINK Vey HD", "OLINKVeyHD"},
      {0x6815, "Drifton", "AIROHADrifton"},
      {0x6900, "BRQ Ulvane", "Ulvane"},              // last row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    EXPECT_EQ(GetModelName(c.model, 0), c.display);
    EXPECT_EQ(GetModelName(c.model, 1), c.compact);
    // Any non-zero choice asks for the compact form.
    EXPECT_EQ(GetModelName(c.model, 2), c.compact);
    EXPECT_EQ(GetModelName(c.model, -1), c.compact);
  }
}

TEST(ModelNames, CodesWithoutARow) {
  for (int code : {0, 1, 0xFFFF, 0xCD10, 0x5600, 0x200F, 0x6901, -0x4D10, 0x14D10}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(GetModelName(code, 0), "");
    EXPECT_EQ(GetModelName(code, 1), "");
  }
}

TEST(ModelNames, TableShape) {
  const auto table = ModelNameTable();
  EXPECT_EQ(table.size(), 241u);
  int same = 0;
  for (const ModelNameRow& row : table) {
    SCOPED_TRACE(row.nModel);
    const std::string display = row.pszDisplay;
    const std::string compact = row.pszCompact;
    EXPECT_FALSE(display.empty());
    // A compact name goes into file names: no blank, nothing a file name
    // may not hold.
    EXPECT_EQ(compact.find_first_of(" /\\:*?\"<>|"), std::string::npos) << compact;
    if (display == compact) ++same;
  }
  EXPECT_EQ(same, 103);
}

TEST(ModelNames, EveryKnownModelHasAName) {
  for (uint16_t model : KnownUsbModelCodes()) {
    EXPECT_NE(GetModelName(model, 0), "") << std::hex << model;
  }
  // The HID models' fallback names are their display names.
  for (int model : {0x3310, 0x3320, 0x3330, 0x3340, 0x3341, 0x6811}) {
    EXPECT_EQ(GetModelName(model, 0), HidFallbackName(model)) << std::hex << model;
  }
}

}  // namespace
