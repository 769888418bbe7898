#include "transport/Identification.h"

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "device/SubPages.h"
#include "platform/Desktop.h"
#include "text/Format.h"
#include "text/Texts.h"
#include "transport/ChipWritesTexts.h"
#include "transport/DeviceRules.h"
#include "transport/HidChannel.h"
#include "transport/HidDiscovery.h"
#include "transport/HidIdentification.h"
#include "transport/ModelNames.h"
#include "transport/RecognitionResult.h"
#include "transport/RecognitionTexts.h"
#include "transport/UnitIdentity.h"

namespace {

constexpr int kManagementModeBit = 0x8000;
// An auto-run value above 100 comes from a write of a settings page (pages 5
// to 7 share their success sentence).
constexpr int kSettingsWritePage = 5;

constexpr int kGroupA[] = {0x4D16, 0x4D06, 0x4D76, 0x4D86};
constexpr int kGroupB[] = {0x6510, 0x5590, 0x3085, 0x5553, 0x5552, 0x5600, 0x5601, 0x5441, 0x5442,
                           0x5443, 0x5444, 0x5445, 0x6900, 0x3350, 0x3360, 0x3370, 0x5595, 0x5591,
                           0x5592, 0x5593, 0x5594, 0x4023, 0x6322, 0x3052, 0x3072, 0x3082, 0x6038,
                           0x6039, 0x3340, 0x3341, 0x3400, 0x6500, 0x3150};

// Models with speaker accessories: their settings show different rows for
// the speakers the device reports (bits 0-3 of configuration word 4).
constexpr int kSpeakerTypeModels[] = {0x3132, 0x3134, 0x3210, 0x3211, 0x3212, 0x3214, 0x3215,
                                      0x3216, 0x3217, 0x3218, 0x3221, 0x3232, 0x3264};

// Box sizes in pixels.
constexpr int kActivatedBox[] = {550, 290};
constexpr int kCountBox[] = {520, 180};
constexpr int kWrongDeviceBox[] = {440, 130};
constexpr int kNotSameBox[] = {400, 165};

using Outcome = IdentificationFindings;
using Texts = std::array<std::string, kUiLanguageCount>;

class CPresentation {
 public:
  CPresentation(IRecognitionHost& host, const Outcome& outcome) : m_host(host), m_o(outcome) {}

  // What the status line says of the result; then how the operation
  // ended, told once (IRecognitionHost::EndOperation), before a box says
  // it; then what follows it (a box, another page). The identification
  // after a write the unit took tells nothing: the write told how the
  // operation ended, and what the identification meets does not change it.
  void Run() {
    const Told told = Say();
    if (told != Told::kNothing && !AfterWrite()) {
      switch (told) {
        case Told::kSucceeded: m_host.EndOperation(OperationOutcome::Succeeded()); break;
        case Told::kFailed: m_host.EndOperation(OperationOutcome::Failed(Said())); break;
        default: m_host.EndOperation(OperationOutcome::FailedBelow(Said())); break;
      }
    }
    Follow();
  }

 private:
  bool Recognised() const { return m_o.nResult == RR_RECOGNIZED || m_o.nResult == RR_RECOGNIZED_BY_PID; }
  // The identification follows a write of a settings page that the unit
  // took (auto-run 5 to 7, or a page + 100 for YES in the save question).
  bool AfterWrite() const { return IsAutoRunAfterWrite(m_host.Value(SharedValue::AutoRun)); }
  bool CountResult() const { return IsCountResult(m_o.nResult); }

  // How the operation ended, as the status line says it.
  enum class Told {
    kNothing,  // nothing is told: the interactive identification follows at once, and tells
    kSucceeded,
    kFailed,
    kFailedBelow,  // the line says what failed below what succeeded (OperationOutcome::FailedBelow)
  };

  // The status line, in every language; how the operation ended.
  Told Say() {
    // Settings it was to write back (after a restore, or handed over to
    // NEXT) that did not all reach the unit make the operation failed,
    // whatever else the unit did: the line says so below its success.
    const bool bNotWrittenBack = m_o.notes.nWriteBackFailures > 0;
    if (Recognised()) {
      Recognized();
      AddNotes();
      return bNotWrittenBack ? Told::kFailedBelow : Told::kSucceeded;
    }
    if (m_o.nResult == RR_ACTIVATED) {
      Activated(bNotWrittenBack);
      return bNotWrittenBack ? Told::kFailedBelow : Told::kSucceeded;
    }
    if (AfterWrite()) {
      NotRecognisedAfterWrite();
      return Told::kFailed;
    }
    switch (m_o.nResult) {
      case RR_NOT_FOUND:
        SetStatus([&](int l) { return JoinSentences(Failed(l), NotFoundReason(l), l); }, true);
        return Told::kFailed;
      case RR_NO_CARD_FILE:
        SetStatus([&](int l) { return JoinSentences(Failed(l), GetStrCheckSdCard(l), l); }, true);
        return Told::kFailed;
      case RR_TOO_FEW_DEVICES:
      case RR_TOO_MANY_DEVICES:
      case RR_DFU_LIST_SHORT:
      case RR_DFU_LIST_LONG:
        // Without the user, nothing is said: the interactive identification
        // follows at once, and tells how it ended.
        if (!m_o.bInteractive) return Told::kNothing;
        SetStatus([&](int l) { return CountFailureText(Failed(l), m_o.nResult, l); }, true);
        return Told::kFailed;
      case RR_MODE_MISMATCH:
        SetStatus([&](int l) { return JoinSentences(Failed(l), GetStrOddUsbInterface(l), l); }, true);
        return Told::kFailed;
      case RR_OTHER_UNIT:
        SetStatus(
            [&](int l) {
              return JoinSentences(Failed(l), m_o.bUntold ? GetStrUnitNotTold(l) : GetStrNotRecognizedDevice(l), l);
            },
            true);
        return Told::kFailed;
      default:  // RR_OTHER_MODEL and anything unexpected
        SetStatus([&](int l) { return Failed(l); }, true);
        return Told::kFailed;
    }
  }

  // An unprogrammed chip got its USB identity: with the user, the line
  // that says so; after an operation, the line of the operation's success.
  // Settings not all written back: below it that they were not, as an
  // error.
  void Activated(bool bNotWrittenBack) {
    const int nAutoRun = m_host.Value(SharedValue::AutoRun);
    const int nOperation = nAutoRun > 100 ? kSettingsWritePage : nAutoRun;
    if (!m_o.bInteractive && nOperation == 0) return;
    SetStatus(
        [&](int l) {
          const std::string line = m_o.bInteractive
                                       ? JoinSentences(GetStrDeviceActivated(l), GetStrPageGuide(2, 1, l), l)
                                       : GetStrOperationSucceeded(nOperation, UsbStatus(), l);
          return bNotWrittenBack ? CloseLineAboveNotes(line, l) + "\n" + GetStrWriteBackIncomplete(l) : line;
        },
        bNotWrittenBack);
  }

  // What follows the result once it is told.
  void Follow() {
    if (Recognised()) return;
    if (m_o.nResult == RR_ACTIVATED) {
      if (m_o.bInteractive) ActivatedBox();
      return;
    }
    if (AfterWrite()) {
      KeepUnitOfWrite();
      return;
    }
    if (CountResult()) {
      if (m_o.bInteractive) {
        FailureBox(InterfaceCountText(m_o.nResult == RR_TOO_FEW_DEVICES || m_o.nResult == RR_TOO_MANY_DEVICES,
                                      m_o.nResult, Language()));
      }
      return;
    }
    switch (m_o.nResult) {
      case RR_NOT_FOUND:
      case RR_NO_CARD_FILE: return;
      case RR_MODE_MISMATCH: FailureBox(UsbProblemText(Language())); return;
      case RR_OTHER_UNIT: OtherUnit(); return;
      default: OtherModel(); return;
    }
  }

  int Language() const { return m_host.Value(SharedValue::Language); }
  int Page() const { return m_host.Value(SharedValue::Page); }
  int UsbStatus() const { return m_host.Value(SharedValue::UsbStatus); }
  std::string Failed(int nLanguage) const { return GetStrOperationFailed(Page(), UsbStatus(), nLanguage); }
  // Why nothing was found, as precisely as the paths could tell.
  std::string NotFoundReason(int nLanguage) const {
    if (m_o.bActivationFailed) {
      return m_o.bWritesNotEnabled ? GetStrChipWritesNotEnabled(nLanguage) : GetStrActivationFailed(nLanguage);
    }
    if (m_o.bSilent) return GetStrDeviceSilent(nLanguage);
    if (m_o.bNotReadable) return GetStrDeviceNotReadable(nLanguage);
    if (m_o.bAccessDenied) return GetStrHidAccessDenied(nLanguage);
    return GetStrCannotOpenUsb(nLanguage);
  }

  // Stores the text of every UI language and shows the current one.
  void SetStatus(const std::function<std::string(int)>& text, bool bError) {
    for (int l = 0; l < kUiLanguageCount; ++l) m_host.SetStatusText(text(l), l);
    ShowCurrentStatus(bError);
  }
  void ShowCurrentStatus(bool bError) {
    m_host.ShowStatus(m_host.StatusText(UiLanguageIndex(Language())), bError);
  }
  // The status line as said, every language; and said again, as an error,
  // after a page that showed its own.
  Texts Said() const {
    Texts said;
    for (int l = 0; l < kUiLanguageCount; ++l) said[std::size_t(l)] = m_host.StatusText(l);
    return said;
  }
  void SayAgain(const Texts& said) { SetStatus([&](int l) { return said[std::size_t(l)]; }, true); }

  void Recognized() {
    const int nAutoRun = m_host.Value(SharedValue::AutoRun);
    if (nAutoRun > 100) {
      // Settings written on the way to another page (YES in the save
      // question): that page, and the same status as SAVE leaves.
      m_host.GoToPage(nAutoRun - 100);
      SetStatus([&](int l) { return GetStrOperationSucceeded(kSettingsWritePage, UsbStatus(), l); }, false);
      return;
    }
    if (nAutoRun >= 3 && nAutoRun <= 7) {
      m_host.SwitchToPage(nAutoRun);
      SetStatus([&](int l) { return GetStrOperationSucceeded(nAutoRun, UsbStatus(), l); }, false);
      return;
    }
    // Built while the recognition page is still the current page.
    for (int l = 0; l < kUiLanguageCount; ++l) {
      const std::string guide = GetStrPageGuide(Page() + 1, 0, l);
      const std::string text = m_o.nResult == RR_RECOGNIZED
                                   ? EndSentence(FormatText(GetStrOperationSucceeded(Page(), UsbStatus(), l), {guide}), l)
                                   : JoinSentences(GetStrFirmwareManagementMode(l), guide, l);
      m_host.SetStatusText(text, l);
    }
    m_host.SwitchToPage(3);
    ShowCurrentStatus(UsbStatus() >= kManagementModeBit);
  }

  // What the identification could not do as asked, on a line of its own
  // after the success text (closed as a sentence above it), in the error
  // colour.
  void AddNotes() {
    const HidIdentificationNotes& n = m_o.notes;
    // Settings the model shows on no page of its own are not named.
    const SubPageState pages = m_host.SubPages();
    const int nUnread = UnreadOnSubPages(n.nUnreadSettings, pages.nCount, pages.anKinds);
    if (nUnread == 0 && !n.bSavedForOtherModel && n.nWriteBackFailures == 0 && !m_o.bWritesNotEnabled &&
        !m_o.bVersionUnread && !m_o.bRecordsUnreached) {
      return;
    }
    SetStatus(
        [&](int l) {
          std::string notes;
          auto add = [&notes, l](const std::string& note) {
            if (note.empty()) return;
            notes = notes.empty() ? note : JoinAfterSentence(notes, note, l);
          };
          if (m_o.bVersionUnread) add(GetStrVersionNotRead(l));
          if (n.bSavedForOtherModel) add(GetStrSavedForOtherModel(l));
          if (n.nWriteBackFailures > 0) add(GetStrWriteBackIncomplete(l));
          if (m_o.bWritesNotEnabled) add(EndSentence(GetStrChipWritesNotEnabled(l), l));
          add(GetStrSettingsNotRead(nUnread, l));
          if (m_o.bRecordsUnreached) add(GetStrRecordsNotReached(l));
          const std::string text = m_host.StatusText(l);
          return text.empty() ? notes : CloseLineAboveNotes(text, l) + "\n" + notes;
        },
        true);
  }

  // The identification after a write the unit took did not recognise the
  // unit again: the write is said saved, and below it what the
  // identification met, in words that do not deny the save (another unit
  // of the model is such, not "Not the recognized device": the unit took
  // the write a moment ago).
  void NotRecognisedAfterWrite() {
    SetStatus(
        [&](int l) {
          std::string met;
          switch (m_o.nResult) {
            case RR_NOT_FOUND: met = NotFoundReason(l); break;
            case RR_NO_CARD_FILE: met = GetStrCheckSdCard(l); break;
            case RR_MODE_MISMATCH: met = GetStrOddUsbInterface(l); break;
            case RR_OTHER_UNIT: met = m_o.bUntold ? GetStrUnitNotTold(l) : GetStrOtherUnitConnected(l); break;
            default:
              if (CountResult()) met = GetStrUsbInterfaceCount(m_o.nResult, l);
              break;
          }
          const std::string saved = GetStrOperationSucceeded(kSettingsWritePage, UsbStatus(), l);
          const std::string line = met.empty() ? EndSentence(GetStrNotRecognisedAgain(l), l)
                                               : JoinSentences(GetStrNotRecognisedAgain(l), met, l);
          return CloseLineAboveNotes(saved, l) + "\n" + line;
        },
        true);
  }

  // The unit the write found by its address stays recognised as the write
  // left it, on the page of the write (or the one the user was leaving
  // for), the line kept.
  void KeepUnitOfWrite() {
    const int nAutoRun = m_host.Value(SharedValue::AutoRun);
    m_host.KeepUnitOfWrite();
    if (nAutoRun > 100) {
      const Texts said = Said();
      m_host.GoToPage(nAutoRun - 100);
      SayAgain(said);
    } else {
      m_host.SwitchToPage(nAutoRun);
      ShowCurrentStatus(true);
    }
  }

  void ActivatedBox() {
    m_host.EnterRecognitionPage(1);
    const int l = Language();
    RecognitionBox box;
    box.strText = FormatText(ActivatedText(l), {ConnectStepsText4(1, l)});
    box.nSymbolKind = 0;
    box.ok = GetStrOk(l);
    box.cx = kActivatedBox[0];
    box.cy = kActivatedBox[1];
    m_host.ShowMessageBox(box);
  }

  // The warning box with "SEND Email", then the welcome page with the
  // failure line of each language on the status line. The line says so
  // under the box already, where the recognition would still be running.
  void FailureBox(const std::string& strText) {
    // The heading names the recognition page: said before the welcome page
    // is shown, and shown again once it is.
    const Texts said = Said();
    const int l = Language();
    RecognitionBox box;
    box.strText = strText;
    box.nSymbolKind = 1;
    box.cancel = GetStrSendEmail(l);
    box.ok = GetStrOk(l);
    box.cx = kCountBox[0];
    box.cy = kCountBox[1];
    if (m_host.ShowMessageBox(box) == kBoxResultCancel) platform::Desktop().OpenUrl(SupportMailLink());
    m_host.GoToWelcomePage();
    SayAgain(said);
  }

  // The unit recognised before the operation is not the one connected:
  // the box that asks for the recognised device over the line that says
  // why; then the welcome page, the line kept.
  void OtherUnit() {
    const Texts said = Said();
    ShowWarning(GetStrDeviceNotSame(Language()), kNotSameBox);
    m_host.GoToWelcomePage();
    SayAgain(said);
  }

  // The box that names the model chosen, over the line that says the
  // recognition failed; then the welcome page.
  void OtherModel() {
    const int l = Language();
    ShowWarning(FormatText(WrongDeviceText(l), {GetModelName(m_host.Value(SharedValue::DeviceTarget), 0)}),
                kWrongDeviceBox);
    m_host.GoToWelcomePage();
  }

  // A warning box with its OK, of size (pixels).
  void ShowWarning(const std::string& strText, const int (&size)[2]) {
    RecognitionBox box;
    box.strText = strText;
    box.nSymbolKind = 1;
    box.ok = GetStrOk(Language());
    box.cx = size[0];
    box.cy = size[1];
    m_host.ShowMessageBox(box);
  }

  IRecognitionHost& m_host;
  const Outcome& m_o;
};

// The speaker type of a model with speaker accessories, once the device's
// configuration words have been read; 0 when they could not be. Other
// models keep the value.
void SetSpeakerType(IRecognitionHost& host) {
  const int nTarget = host.Value(SharedValue::DeviceTarget);
  if (std::ranges::find(kSpeakerTypeModels, nTarget) == std::end(kSpeakerTypeModels)) return;
  const CDeviceProfile& p = host.Profile();
  const bool bRead = p.m_nModel == nTarget && (p.m_nUnreadSettings & kUnreadConfiguration) == 0;
  host.SetValue(SharedValue::SpeakerType, bRead ? p.GetSpeakers3() : 0);
}

}  // namespace

bool IsAutoRunAfterWrite(int nAutoRun) { return (nAutoRun >= 5 && nAutoRun <= 7) || nAutoRun > 100; }

bool IsStateQueryGroupA(int nModel) { return std::ranges::find(kGroupA, nModel) != std::end(kGroupA); }

bool IsStateQueryGroupB(int nModel) { return std::ranges::find(kGroupB, nModel) != std::end(kGroupB); }

void BeginIdentification(IRecognitionHost& host) {
  // The running sentence of the page on the status line, busy from here on.
  const int nPage = host.Value(SharedValue::Page);
  const int nUsbStatus = host.Value(SharedValue::UsbStatus);
  for (int l = 0; l < kUiLanguageCount; ++l) host.SetStatusText(GetStrOperationRunning(nPage, nUsbStatus, l), l);
  host.ShowStatus(host.StatusText(UiLanguageIndex(host.Value(SharedValue::Language))), false);
  host.SetValue(SharedValue::Busy, 1);
  host.UpdateUI();
  host.ShowConnectInstructions();
}

IdentificationFindings ReadDeviceIdentity(IRecognitionHost& host, IBlueCorePath& blueCore,
                                          const CDeviceProfile* pSaved, bool bInteractive) {
  Outcome outcome;
  outcome.bInteractive = bInteractive;
  HidIdentificationBuffers buffers;
  // Nothing of a device recognised before may show up as this one's.
  host.Profile() = CDeviceProfile();

  HidAccessNote access;
  int nFound = 0;
  bool bHidFound = false;
  // After an operation the unit recognised is looked for as itself: a unit
  // of the HID models among every interface of its model by its address.
  const UnitIdentity sought = host.SoughtUnit();
  if (sought.IsKnown() && GetHidModelFamily(sought.nModel) != HidModelFamily::None) {
    // It continues the act's trail; an interface the act found silent is
    // asked again, as the unit may answer once back from its restart.
    UnitSearch search;
    search.trail = host.TrailOfAct();
    if (!search.trail) search.trail = std::make_shared<UnitTrail>();
    search.bAskSilentAgain = true;
    const UnitFound found = FindUnitInterfaces(sought, host.HidDevice(), host.HidDevice2(), search);
    if (search.trail->UnitSilent()) {
      // The unit does not answer the question that finds it, whoever else
      // is on the bus: it is asked nothing more.
      host.CloseHidHandles();
      host.SetValue(SharedValue::DeviceTarget, 0);
      host.SetValue(SharedValue::Busy, 0);
      host.UpdateUI();
      host.ShowConnectInstructions();
      outcome.nResult = RR_NOT_FOUND;
      outcome.bSilent = true;
      return outcome;
    }
    if (found == UnitFound::kOtherUnit || found == UnitFound::kUntold) {
      // Another unit is not identified in its place: nothing more is asked
      // of it.
      outcome.nResult = RR_OTHER_UNIT;
      outcome.bUntold = found == UnitFound::kUntold;
      host.SetValue(SharedValue::Busy, 0);
      host.UpdateUI();
      return outcome;
    }
    bHidFound = found == UnitFound::kFound;
    if (bHidFound) nFound = sought.nModel;
  } else {
    bHidFound = FindRecognitionHidDevice(host.HidDevice(), host.HidDevice2(), nFound, &access);
  }
  if (bHidFound) host.SetValue(SharedValue::DeviceTarget, nFound);
  outcome.bAccessDenied = access.denied;

  // Some models tell over HID whether they may be identified that way. One
  // whose interface does not answer the question goes to the chip's path as
  // one that refuses it does; when nothing is found there either, it is the
  // device that does not answer.
  const int nTarget = host.Value(SharedValue::DeviceTarget);
  const bool bGroupA = IsStateQueryGroupA(nTarget);
  bool bStateUnanswered = false;
  if (bGroupA || IsStateQueryGroupB(nTarget)) {
    buffers.request.SetCommand(HIDCMD_QUERY_STATE);
    const HidResult state = ExchangeHidReport(host.HidDevice(), buffers.request, buffers.reply);
    const bool ok = state.Ok();
    bStateUnanswered = bHidFound && !state.Answered();
    const bool bStateZero = buffers.reply[3] == 0;
    if (!ok || (bGroupA && bStateZero) || (!bGroupA && !bStateZero)) {
      bHidFound = false;
      host.CloseHidHandles();
      host.SetValue(SharedValue::DeviceTarget, 0);
    }
  }

  if (bHidFound) {
    outcome.nResult = RR_RECOGNIZED;
    ProfileWorkValues work;
    outcome.notes = RunHidIdentification(host, buffers, work, pSaved);
    if (outcome.notes.bSilent) {
      outcome.nResult = RR_NOT_FOUND;
      outcome.bSilent = true;
    }
  } else {
    const BlueCoreOutcome bc = blueCore.Identify(host, pSaved);
    host.SetValue(SharedValue::Busy, 0);
    host.UpdateUI();
    host.ShowConnectInstructions();
    outcome.nResult = CheckDeviceCounts(bc.nResult, host.Value(SharedValue::DeviceTarget), bc.report.counters);
    if (bc.report.bWriteBackFailed) ++outcome.notes.nWriteBackFailures;
    outcome.notes.nUnreadSettings = host.Profile().m_nUnreadSettings;
    outcome.bNotReadable = bc.report.bConnectionUnsupported;
    outcome.bAccessDenied = outcome.bAccessDenied || bc.report.bAccessDenied;
    outcome.bActivationFailed = bc.report.bActivationFailed;
    outcome.bWritesNotEnabled = bc.report.bWritesNotEnabled;
    outcome.bSilent = bc.report.bSilent || bStateUnanswered;
    outcome.bUntold = bc.report.bUnitUntold;
    outcome.places = bc.report.places;
  }

  outcome.bVersionUnread = host.Profile().m_bVersionUnread != 0;
  SetSpeakerType(host);
  // Where the unit recognised is: the interfaces it was identified
  // through; reached through its chip, where the act found it by its
  // address, else the interfaces that tell it.
  if (outcome.nResult == RR_RECOGNIZED || outcome.nResult == RR_RECOGNIZED_BY_PID) {
    const int nModel = host.Value(SharedValue::DeviceTarget);
    const std::shared_ptr<UnitTrail> act = host.TrailOfAct();
    if (host.HidDevice()) {
      outcome.places = InterfacePlaces(nModel, host.HidDevice(), host.HidDevice2());
    } else {
      // Its chip's USB place (outcome.places, as the chip's identification
      // told it) and the places of its HID interfaces.
      const std::vector<std::string> hid = act && !act->ToldPlaces().empty() && sought.nModel == nModel
                                               ? act->ToldPlaces()
                                               : FindUnitPlaces(UnitIdentity::Of(nModel, host.Profile().m_strBdAddress));
      for (const std::string& place : hid) {
        if (std::find(outcome.places.begin(), outcome.places.end(), place) == outcome.places.end()) {
          outcome.places.push_back(place);
        }
      }
    }
  }
  return outcome;
}

int PresentIdentification(IRecognitionHost& host, const IdentificationFindings& findings) {
  CPresentation(host, findings).Run();
  return findings.nResult;
}

int IdentifyDevice(IRecognitionHost& host, IBlueCorePath& blueCore, const CDeviceProfile* pSaved,
                   bool bInteractive) {
  BeginIdentification(host);
  const IdentificationFindings findings = ReadDeviceIdentity(host, blueCore, pSaved, bInteractive);
  return PresentIdentification(host, findings);
}
