/*
 * Builds the texts the program shows by picking a TextId, looking it up in the requested language
 * and, for sentences with slots, filling them through FormatText. Most functions are a single
 * lookup. The per-page sentences compute their id from the page number, which relies on the ids of
 * a set being consecutive, and the hold-button instructions first map a device model to the ids of
 * its buttons. Composite sentences take their inserted words from the same functions that label
 * buttons and pages, in the same language, so the wording agrees. Nothing is cached or kept
 * between calls.
 */
#include "text/Texts.h"

#include <initializer_list>

#include "text/Format.h"

namespace {

std::string Get(TextId id, int nLanguage) { return LookupText(id, nLanguage); }

// The sentence of page nPage from a set of per-page texts: first is the text
// of page nFirst, the ids that follow cover the next pages up to page 5, and
// pages 6 and 7 share page 5's text. Pages outside nFirst..7 have none.
std::string PageSentence(TextId first, int nFirst, int nPage, int nLanguage) {
  // Keeps the offset below from going negative or past the set. With OperationFailed_2 and nFirst
  // 2, page 2 has offset 0, while page 7 is capped to 5 and has offset 3, which is
  // OperationFailed_5.
  if (nPage < nFirst || nPage > 7) return std::string();
  return Get(NextTextId(first, (nPage < 5 ? nPage : 5) - nFirst), nLanguage);
}

// PageSentence reaches its text by counting on from the first id, so the ids of a set must stay
// consecutive and in page order. Putting another id inside one of these runs stops the build here;
// otherwise later pages would show their neighbour's text. The last check expects 3 because the
// failure texts start at page 2.
static_assert(static_cast<int>(TextId::PageTitle_5) - static_cast<int>(TextId::PageTitle_1) == 4);
static_assert(static_cast<int>(TextId::OperationRunning_5) - static_cast<int>(TextId::OperationRunning_1) == 4);
static_assert(static_cast<int>(TextId::OperationSucceeded_5) - static_cast<int>(TextId::OperationSucceeded_1) == 4);
static_assert(static_cast<int>(TextId::OperationFailed_5) - static_cast<int>(TextId::OperationFailed_2) == 3);

bool IsOneOf(int nModel, std::initializer_list<int> models) {
  for (int m : models) {
    if (m == nModel) return true;
  }
  return false;
}

// Both ends belong to the range.
bool InRange(int nModel, int nFirst, int nLast) { return nModel >= nFirst && nModel <= nLast; }

// The button a model's user holds for one-button instructions.
TextId HoldButtonOf(int nModel) {
  // Grouped by button, not by model family: 0x6112 is here while its neighbours 0x6110 and 0x6111
  // are in the next group. No model is in two groups, so the order of the tests does not affect
  // the result.
  if (IsOneOf(nModel, {0x2010, 0x2011, 0x2110, 0x2120, 0x2210, 0x2310, 0x3030, 0x3032, 0x3040, 0x3050, 0x3300,
                       0x4010, 0x4020, 0x4021, 0x4030, 0x5520, 0x5522, 0x5524, 0x5526, 0x5536, 0x5560, 0x5562,
                       0x5610, 0x5611, 0x5612, 0x5720, 0x5910, 0x5920, 0x6112, 0x6114, 0x6210}) ||
      InRange(nModel, 0x5620, 0x5624))
    return TextId::MinusButton;
  if (IsOneOf(nModel, {0x2020, 0x4120, 0x4D20, 0x4D21, 0x4D50, 0x6000, 0x6110, 0x6111, 0x6120, 0x6121}) ||
      InRange(nModel, 0x4110, 0x4113))
    return TextId::CenterButton;
  if (nModel == 0x4040) return TextId::LeftButton;
  if (nModel == 0x5210) return TextId::PairingButton;
  // Any model not named above, an unknown number included, gets this button, so a new model that
  // uses another one has to be added to a list.
  return TextId::PhoneButton;
}

// The order matters: first and second go into the sentence in that order.
struct ButtonPair {
  TextId first;
  TextId second;
};

// The two buttons a model's user holds together for two-button instructions.
ButtonPair HoldTwoButtonsOf(int nModel) {
  // These groups are separate from those of HoldButtonOf and do not match them. Model 0x5526, for
  // example, holds MinusButton alone there but CenterButton with PlusButton here. A new model
  // therefore has to be considered in both functions.
  if (IsOneOf(nModel, {0x2010, 0x2011, 0x2110, 0x2120, 0x2210, 0x2310, 0x3030, 0x3032, 0x3040, 0x3050, 0x4010,
                       0x4020, 0x4021, 0x4030, 0x5522, 0x5524, 0x5536, 0x5610, 0x5611, 0x5612, 0x6210}) ||
      InRange(nModel, 0x5620, 0x5624))
    return {TextId::PlusButton, TextId::MinusButton};
  if (IsOneOf(nModel, {0x2020, 0x4120, 0x4D20, 0x4D21, 0x4D50, 0x5526, 0x5720, 0x5910, 0x5920, 0x6000, 0x6110,
                       0x6111, 0x6112, 0x6114, 0x6120, 0x6121}) ||
      InRange(nModel, 0x4110, 0x4113))
    return {TextId::CenterButton, TextId::PlusButton};
  if (nModel == 0x4040) return {TextId::LeftButton, TextId::RightButton};
  if (nModel == 0x5210) return {TextId::PttButton, TextId::PairingButton};
  // The pair for every model not listed above; it contains the PhoneButton that HoldButtonOf falls
  // back to.
  return {TextId::JogDial, TextId::PhoneButton};
}

}  // namespace

std::string GetStrManagerLanguage(int nLanguage) { return Get(TextId::ManagerLanguage, nLanguage); }
std::string GetStrOk(int nLanguage) { return Get(TextId::Ok, nLanguage); }
std::string GetStrSendEmail(int nLanguage) { return Get(TextId::SendEmail, nLanguage); }
std::string GetStrCancel(int nLanguage) { return Get(TextId::Cancel, nLanguage); }
std::string GetStrYes(int nLanguage) { return Get(TextId::Yes, nLanguage); }
std::string GetStrNo(int nLanguage) { return Get(TextId::No, nLanguage); }
std::string GetStrBack(int nLanguage) { return Get(TextId::Back, nLanguage); }
std::string GetStrNext(int nLanguage) { return Get(TextId::Next, nLanguage); }
std::string GetStrNewDevice(int nLanguage) { return Get(TextId::NewDevice, nLanguage); }
std::string GetStrUpdate(int nLanguage) { return Get(TextId::Update, nLanguage); }
std::string GetStrRestore(int nLanguage) { return Get(TextId::Restore, nLanguage); }
std::string GetStrJogDial(int nLanguage) { return Get(TextId::JogDial, nLanguage); }
std::string GetStrPhoneButton(int nLanguage) { return Get(TextId::PhoneButton, nLanguage); }
std::string GetStrCenterButton(int nLanguage) { return Get(TextId::CenterButton, nLanguage); }
std::string GetStrPlusButton(int nLanguage) { return Get(TextId::PlusButton, nLanguage); }
std::string GetStrMinusButton(int nLanguage) { return Get(TextId::MinusButton, nLanguage); }
std::string GetStrLeftButton(int nLanguage) { return Get(TextId::LeftButton, nLanguage); }
std::string GetStrRightButton(int nLanguage) { return Get(TextId::RightButton, nLanguage); }
std::string GetStrPttButton(int nLanguage) { return Get(TextId::PttButton, nLanguage); }
std::string GetStrPairingButton(int nLanguage) { return Get(TextId::PairingButton, nLanguage); }
std::string GetStrCannotOpenUsb(int nLanguage) { return Get(TextId::CannotOpenUsb, nLanguage); }
std::string GetStrCannotOpenFile(int nLanguage) { return Get(TextId::CannotOpenFile, nLanguage); }
std::string GetStrCannotConnectServer(int nLanguage) { return Get(TextId::CannotConnectServer, nLanguage); }
std::string GetStrFirmwareManagementMode(int nLanguage) { return Get(TextId::FirmwareManagementMode, nLanguage); }
std::string GetStrCheckSdCard(int nLanguage) { return Get(TextId::CheckSdCard, nLanguage); }
std::string GetStrTryAgain(int nLanguage) { return Get(TextId::TryAgain, nLanguage); }
std::string GetStrCameraUpdateFailed(int nLanguage) { return Get(TextId::CameraUpdateFailed, nLanguage); }
std::string GetStrNotRecognizedDevice(int nLanguage) { return Get(TextId::NotRecognizedDevice, nLanguage); }
std::string GetStrCannotMakeBackup(int nLanguage) { return Get(TextId::CannotMakeBackup, nLanguage); }
std::string GetStrFirmware(int nLanguage) { return Get(TextId::Firmware, nLanguage); }
std::string GetStrEnable(int nLanguage) { return Get(TextId::Enable, nLanguage); }
std::string GetStrDisable(int nLanguage) { return Get(TextId::Disable, nLanguage); }
std::string GetStrEnabled(int nLanguage) { return Get(TextId::Enabled, nLanguage); }
std::string GetStrDisabled(int nLanguage) { return Get(TextId::Disabled, nLanguage); }
std::string GetStrSeconds(int nLanguage) { return Get(TextId::Seconds, nLanguage); }
std::string GetStrDeviceNotSame(int nLanguage) { return Get(TextId::DeviceNotSame, nLanguage); }
std::string GetStrVersion(int nLanguage) { return Get(TextId::Version, nLanguage); }
std::string GetStrRightsNotice(int nLanguage) { return Get(TextId::RightsNotice, nLanguage); }
std::string GetStrProductName(int nLanguage) { return Get(TextId::ProductName, nLanguage); }

std::string GetStrPageTitle(int nPage, int nLanguage) {
  // PageSentence would give an empty string for these pages, but a title must show something, so
  // they are answered before it is called.
  if (nPage < 1 || nPage > 7) return Get(TextId::PageTitleNotAvailable, nLanguage);
  return PageSentence(TextId::PageTitle_1, 1, nPage, nLanguage);
}

std::string GetStrDateTimeFormat(int nLanguage) { return Get(TextId::DateTimeFormat, nLanguage); }

std::string FormatDateTime(const std::tm& time, int nLanguage) {
  char buffer[128];
  // strftime returns the length without the terminating NUL, or 0 when the result does not fit in
  // the buffer. If a pattern asks for month or day names, they come from the C locale of the
  // process and not from nLanguage.
  const std::size_t length = std::strftime(buffer, sizeof buffer, LookupText(TextId::DateTimeFormat, nLanguage), &time);
  // Built from the length and not from the NUL, because after a return of 0 the contents of the
  // buffer are unspecified. A date too long for it thus gives an empty string.
  return std::string(buffer, length);
}

std::string FormatLocalDateTime(std::time_t time, int nLanguage) {
  std::tm local{};
  // localtime_r fills the caller's own struct, so threads do not overwrite each other's result as
  // they could with localtime. It returns null when the time cannot be expressed, for instance
  // when the year does not fit, and the text is then empty.
  if (localtime_r(&time, &local) == nullptr) return std::string();
  return FormatDateTime(local, nLanguage);
}

std::string GetStrPageGuide(int nPage, int nUsbStatus, int nLanguage) {
  if (nPage < 1 || nPage > 7) return std::string();
  // The word in the slot is the one GetStrNextCaption puts on the button, so the guide names the
  // button as the user sees it.
  if (nPage == 1) return FormatText(LookupText(TextId::PageGuidePressNext, nLanguage), {GetStrNext(nLanguage)});
  // Only pages 2 to 7 get this far, so this is always a real page title and never the "not
  // available" text.
  const std::string title = GetStrPageTitle(nPage, nLanguage);
  // On page 3 a status of 0x8000 adds the warning, while 0x7FFF leaves the plain sentence. On the
  // other pages the status has no effect.
  if ((nPage == 3 || nPage == 4) && nUsbStatus >= 0x8000)
    return EndSentence(FormatText(LookupText(TextId::PageGuideReadyForNoBackup, nLanguage),
                                  {title, GetStrCannotMakeBackup(nLanguage)}),
                       nLanguage);
  return FormatText(LookupText(TextId::PageGuideReadyFor, nLanguage), {title});
}

// The middle argument changes nothing but still holds its place. As all three are int, a call that
// leaves out or swaps page and language values can compile and show the wrong text.
std::string GetStrOperationRunning(int nPage, int /*nIgnored*/, int nLanguage) {
  return PageSentence(TextId::OperationRunning_1, 1, nPage, nLanguage);
}

std::string GetStrOperationSucceeded(int nPage, int /*nIgnored*/, int nLanguage) {
  // Comes straight from the lookup without FormatText, so slots in the text are still open when
  // the caller receives it.
  return PageSentence(TextId::OperationSucceeded_1, 1, nPage, nLanguage);
}

std::string GetStrOperationFailed(int nPage, int /*nIgnored*/, int nLanguage) {
  // The set begins at page 2, so page 1 gives an empty string just as a page out of range does.
  return PageSentence(TextId::OperationFailed_2, 2, nPage, nLanguage);
}

std::string GetStrFirmwareNotSupported(int nLanguage) { return Get(TextId::FirmwareNotSupported, nLanguage); }

// The arrows of the navigation captions sit beside the words on the skinned
// buttons: the blanks are part of the captions.
std::string GetStrNextCaption(int nLanguage) { return FormatText("%s        >  ", {GetStrNext(nLanguage)}); }
// Only the word is translated; arrow and blanks are fixed here and stay the same in each language.
// A change to the number of blanks moves the word on the button.
std::string GetStrBackCaption(int nLanguage) { return FormatText("  <       %s", {GetStrBack(nLanguage)}); }
std::string GetStrNewDeviceCaption(int nLanguage) { return FormatText("%s  >  ", {GetStrNewDevice(nLanguage)}); }
// This link and the next one are named after the titles of pages 3 and 4, so a changed title
// changes the link with it.
std::string GetStrUpdateLinkCaption(int nLanguage) { return FormatText("  <  %s", {GetStrPageTitle(3, nLanguage)}); }
std::string GetStrRestoreLinkCaption(int nLanguage) { return FormatText("%s  >  ", {GetStrPageTitle(4, nLanguage)}); }
std::string GetStrUpdateCaption(int nLanguage) { return GetStrUpdate(nLanguage); }
std::string GetStrRestoreCaption(int nLanguage) { return GetStrRestore(nLanguage); }
std::string GetStrSaveCaption(int nLanguage) { return Get(TextId::Save, nLanguage); }

std::string GetStrSaveChanges(int nLanguage) {
  // Page 5's title stands for pages 6 and 7 too, as the three share one text, so the question fits
  // whichever of them has changes.
  return FormatText(LookupText(TextId::SaveChanges, nLanguage), {GetStrPageTitle(5, nLanguage)});
}

std::string GetStrAboutMenu(int nLanguage) { return Get(TextId::AboutMenu, nLanguage); }
std::string GetStrOnlineHelpMenu(int nLanguage) { return Get(TextId::OnlineHelpMenu, nLanguage); }
std::string GetStrDiagnosticLogMenu(int nLanguage) { return Get(TextId::DiagnosticLogMenu, nLanguage); }
std::string GetStrCloseMenu(int nLanguage) { return Get(TextId::CloseMenu, nLanguage); }

std::string GetStrHoldButton(int nDeviceTarget, int nLanguage) {
  // The button name is looked up in the language of the sentence around it. Model 0x5210 inserts
  // the PairingButton text, and a model without an entry the PhoneButton text.
  return FormatText(LookupText(TextId::HoldButton, nLanguage), {LookupText(HoldButtonOf(nDeviceTarget), nLanguage)});
}

std::string GetStrHoldTwoButtons(int nDeviceTarget, int nLanguage) {
  // One call fetches both ids, so the two names always belong to the same model: 0x4040 gives
  // LeftButton, then RightButton.
  const ButtonPair pair = HoldTwoButtonsOf(nDeviceTarget);
  return FormatText(LookupText(TextId::HoldTwoButtons, nLanguage),
                    {LookupText(pair.first, nLanguage), LookupText(pair.second, nLanguage)});
}

std::string GetStrBackupFailed(int nLanguage) {
  const std::string restore = GetStrPageTitle(4, nLanguage);
  // Six values for the slots of this text. The restore title is passed twice on purpose, and the
  // web site is the only value that does not depend on the language. A translation has to keep its
  // slots in step with this list, or a title could land where the site or the button name belongs.
  return FormatText(LookupText(TextId::BackupFailed, nLanguage),
                    {restore, restore, GetStrFirmware(nLanguage), kMakerWebSite, GetStrPageTitle(3, nLanguage),
                     GetStrOk(nLanguage)});
}
