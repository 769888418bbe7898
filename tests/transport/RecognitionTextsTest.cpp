// Texts of the recognition page and of the identification results.
#include <gtest/gtest.h>

#include <string>

#include "device/DeviceProfile.h"
#include "text/Texts.h"
#include "transport/RecognitionHost.h"
#include "transport/RecognitionTexts.h"

namespace {

// "%s"/"%d"/"%%" slots and line breaks of a text, in order.
std::string Shape(const std::string& text) {
  std::string shape;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size()) {
      shape += text.substr(i, 2);
      ++i;
    } else if (text[i] == '\n') {
      shape += "\\n";
    }
  }
  return shape;
}

TEST(RecognitionTexts, EveryRowHasEveryLanguageWithTheEnglishShape) {
  for (const TextRow* row : RecognitionTextRows()) {
    const std::string english = (*row)[0];
    SCOPED_TRACE(english);
    for (int l = 1; l < kUiLanguageCount; ++l) {
      ASSERT_NE((*row)[size_t(l)], nullptr) << "language " << l;
      EXPECT_FALSE(std::string((*row)[size_t(l)]).empty()) << "language " << l;
      EXPECT_EQ(Shape((*row)[size_t(l)]), Shape(english)) << "language " << l;
    }
  }
}

TEST(RecognitionTexts, ConnectionSteps) {
  EXPECT_EQ(ConnectStepsText(0),
            "1. Power off your product and connect it to your PC using the supplied USB cable.\n\n"
            "2. Press the [NEXT >] button.\r\n");
  // German: the German text and the German NEXT word in step 2.
  const std::string german = ConnectStepsText(LANG_GERMAN);
  EXPECT_EQ(german.rfind("1. Schalten Sie Ihr Produkt aus", 0), 0u);
  EXPECT_NE(german.find("2. Klicken Sie auf die Schaltfläche [" + GetStrNext(LANG_GERMAN) + " >]"),
            std::string::npos);
  // Languages outside 1..12 read English.
  EXPECT_EQ(ConnectStepsText(13), ConnectStepsText(0));
  EXPECT_EQ(ConnectStepsText(-1), ConnectStepsText(0));

  EXPECT_EQ(ConnectStepsText4(1, 0),
            "1. Unplug the USB cable from PC.\n\n"
            "2. Power off your Brenvik product and connect it with PC \n    by the USB cable.\n\n"
            "3. Power on your Brenvik product.\n\n\n"
            "4. Press the [NEXT >] button.\r\n");
  EXPECT_EQ(ConnectStepsText4(0, 0).rfind("1. Disconnect all Bluetooth devices from PC.\n\n", 0), 0u);
}

TEST(RecognitionTexts, InterfaceCountWords) {
  EXPECT_EQ(GetStrUsbInterfaceCount(RR_TOO_FEW_DEVICES, 0), "Less USB interface(s)");
  EXPECT_EQ(GetStrUsbInterfaceCount(RR_TOO_MANY_DEVICES, 0), "More USB interface(s)");
  EXPECT_EQ(GetStrUsbInterfaceCount(RR_DFU_LIST_SHORT, 0), "Less USB interface(s)");
  const std::string mail = SupportMailText(0);
  EXPECT_EQ(mail,
            "Send email to Technical Support (support@brenvik.com) with diagnostic log which can be created by "
            "pressing the right mouse button and selecting [Diagnostic Log] menu.\n");
  EXPECT_EQ(InterfaceCountText(false, RR_DFU_LIST_LONG, 0),
            "USB interface(s) more than expected is(are) found.\n" + mail);
  EXPECT_EQ(InterfaceCountText(true, RR_TOO_FEW_DEVICES, 0),
            "USB interface(s) less than expected is(are) obtained.\n" + mail);
  // Russian and Chinese name the verb word first, the others the comparative.
  EXPECT_EQ(InterfaceCountText(true, RR_TOO_FEW_DEVICES, LANG_RUSSIAN).rfind("Получено меньше", 0), 0u);
  EXPECT_EQ(InterfaceCountText(false, RR_DFU_LIST_LONG, LANG_CHINESE).rfind("找到的 USB 接口多于预期", 0), 0u);
  EXPECT_EQ(InterfaceCountText(true, RR_TOO_MANY_DEVICES, LANG_GERMAN).rfind("Es wurden mehr", 0), 0u);
  EXPECT_NE(InterfaceCountText(true, RR_TOO_MANY_DEVICES, LANG_GERMAN).find("ermittelt"), std::string::npos);
}

// The status line of a count other than the model's: the reason is a
// sentence of its own and starts with a capital where the comparative word
// starts it, and the code of the chip vendor's list stands apart as step
// codes do (directly after kana in Japanese).
TEST(RecognitionTexts, CountFailureLines) {
  const struct {
    int nResult;
    int nLanguage;
    const char* expected;
  } cases[] = {
      {RR_TOO_FEW_DEVICES, LANG_ENGLISH, "Failed. Less USB interface(s)."},
      {RR_DFU_LIST_LONG, LANG_ENGLISH, "Failed. More USB interface(s) [2]"},
      {RR_DFU_LIST_SHORT, LANG_FRENCH, "Failed. Moins d'interfaces USB [2]"},
      {RR_TOO_MANY_DEVICES, LANG_RUSSIAN, "Failed. Больше USB-интерфейсов."},
      {RR_TOO_FEW_DEVICES, LANG_ITALIAN, "Failed. Interfacce USB in numero minore."},
      {RR_DFU_LIST_SHORT, LANG_JAPANESE, "Failed\u3002USBインターフェースが少ない[2]"},
      {RR_DFU_LIST_LONG, LANG_CHINESE, "Failed\u3002USB 接口过多 [2]"},
  };
  for (const auto& c : cases) EXPECT_EQ(CountFailureText("Failed", c.nResult, c.nLanguage), c.expected);
}

TEST(RecognitionTexts, NotesOfTheMendedFaults) {
  EXPECT_EQ(GetStrSettingsNotRead(0, 0), "");
  EXPECT_EQ(GetStrSettingsNotRead(kUnreadConfiguration | kUnreadFmRadio | (kUnreadSpeedDial1 << 2), 0),
            "Could not read from the device: device settings, FM radio, speed-dial numbers. Default values are "
            "shown instead.");
  EXPECT_EQ(GetStrSettingsNotRead(kUnreadSpeedDial1 | (kUnreadSpeedDial1 << 1), 0),
            "Could not read from the device: speed-dial numbers. Default values are shown instead.");
  EXPECT_NE(GetStrSettingsNotRead(kUnreadConfiguration | kUnreadFmRadio, LANG_JAPANESE).find("、"),
            std::string::npos);
  // The note of a version that could not be read, as the status line and
  // the update page show it below what they say.
  const struct {
    int nLanguage;
    const char* expected;
  } versionNotes[] = {
      {LANG_ENGLISH, "The firmware version could not be read from the device."},
      {LANG_JAPANESE, "デバイスのバージョンを読み取れませんでした。"},
      {LANG_GERMAN, "Die Firmware-Version konnte nicht vom Gerät gelesen werden."},
  };
  for (const auto& note : versionNotes) {
    EXPECT_EQ(GetStrVersionNotRead(note.nLanguage), note.expected) << "language " << note.nLanguage;
  }
}

}  // namespace
