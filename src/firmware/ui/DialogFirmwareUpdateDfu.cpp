// The update page's DFU engine route: the dispatcher's checks before the
// engine starts, the engine's callbacks brought to this thread, and what the
// device wait does once the device is back.
#include <QMetaObject>

#include <ctime>

#include "app/DialogMessageBox.h"
#include "app/UpdaterDlg.h"
#include "firmware/DfuChecks.h"
#include "firmware/DfuFileCheck.h"
#include "firmware/DfuStoreConnector.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/SettingsArchive.h"
#include "firmware/UpdatePageTexts.h"
#include "firmware/ui/DialogFirmwareUpdate.h"
#include "platform/DfuEngine.h"
#include "platform/HandOver.h"
#include "text/Format.h"
#include "text/Texts.h"
#include "transport/ChipWritesTexts.h"
#include "transport/HidDiscovery.h"
#include "transport/KnownDevices.h"
#include "transport/ModelNames.h"
#include "transport/RecognitionTexts.h"

namespace {

constexpr int kFourNumberCamera = 0x3020;
constexpr int kPairModel = 0x5310;
constexpr int kFileForm = 1;
// The waits of the HID switch: the device leaves normal mode and comes back
// in firmware-management mode.
constexpr int kSwitchPausesMs[] = {3000, 4000, 3000};
constexpr int kSettlePauseMs = 1000;

bool IsInNormalMode(int nUsbStatus) { return nUsbStatus > 0 && nUsbStatus < kUsbModeFirmwareManagement; }

// The devices an engine update takes part in: both of the two-device
// model, else the one.
int EngineDevices(int nTarget) { return nTarget == kPairModel ? 2 : 1; }

}  // namespace

DfuJobContext CDialogFirmwareUpdate::DfuContext() const {
  const CUpdaterDlg* pMain = GetMainDialog();
  DfuJobContext context;
  context.nPage = pMain->m_nPage;
  context.nUsbStatus = pMain->m_nUsbStatus;
  context.nDeviceTarget = pMain->m_nDeviceTarget;
  return context;
}

CDialogFirmwareUpdate::SwitchOutcome CDialogFirmwareUpdate::SwitchToFirmwareManagement() {
  CUpdaterDlg* pMain = GetMainDialog();
  const int nTarget = pMain->m_nDeviceTarget;
  bool bTaken = true;
  if (IsInNormalMode(pMain->m_nUsbStatus)) {
    switch (CheckRecognisedHidVersion()) {
      case UnitCheck::kSame: break;
      case UnitCheck::kNotSame: return SwitchOutcome::kNotRecognised;
      case UnitCheck::kOtherUnit: return SwitchOutcome::kOtherUnit;
      case UnitCheck::kUntold: return SwitchOutcome::kUntold;
      case UnitCheck::kSilent: return SwitchOutcome::kSilent;
    }
    bTaken = SendHidSwitch();
    pMain->ResetHidHandles();  // the interface goes with the device's restart
    for (int nMs : kSwitchPausesMs) Pause(nMs);
    pMain->m_nUsbStatus = SwitchedProductId(nTarget);
  } else {
    Pause(kSettlePauseMs);
  }
  Pause(kSettlePauseMs);
  // A headset that said no, or that is still there running its firmware,
  // will not show up in firmware-management mode: nothing to wait for.
  if (!bTaken) return SwitchOutcome::kRefused;
  switch (FindSwitchedHeadset(nTarget)) {
    case SwitchedHeadset::kSwitched: return SwitchOutcome::kSwitched;
    case SwitchedHeadset::kInNormalMode: return SwitchOutcome::kRefused;
    case SwitchedHeadset::kAway: break;
  }
  return SwitchOutcome::kAway;
}

void CDialogFirmwareUpdate::DispatchToEngine(CFirmwareJob& job, bool bConfirmed) {
  CUpdaterDlg* pMain = GetMainDialog();
  const int nTarget = pMain->m_nDeviceTarget;
  platform::IDfuEngine& engine = platform::Dfu();
  // An engine that cannot transfer on this system, or whose changes the user
  // has not enabled: the device is not touched.
  if (!engine.CanTransfer()) return FailDispatch(job, GetStrUpdateNotSupportedOnSystem);
  if (!engine.WritesEnabled()) {
    FailDispatch(job, GetStrChipWritesNotEnabled);
    pMain->ExplainChipWritesNotEnabled();
    return;
  }

  const bool bSwitchRoute = !bConfirmed && GetUpdatePath(nTarget) == UpdatePath::kDfuAfterHidSwitch;
  // A headset switched by an update that failed is taken for switched until
  // it is identified again; switched off and on since, it runs its firmware
  // in normal mode and is switched anew.
  if (bSwitchRoute && !IsInNormalMode(pMain->m_nUsbStatus) && IsSwitchedHeadsetInNormalMode(nTarget)) {
    pMain->m_nUsbStatus = nTarget;
  }
  // The settings can be archived only while the device runs its firmware.
  const bool bNormalMode = IsInNormalMode(pMain->m_nUsbStatus);
  // The engine takes the devices of its update alone on the bus: another
  // unit beside them is refused before the headset is switched.
  if (bSwitchRoute) {
    const int nPresent = int(ListEngineUsbDevices(nTarget).size());
    if (nPresent > EngineDevices(nTarget)) return FailCrowdedEngine(job, nPresent);
  }
  if (bSwitchRoute) {
    const SwitchOutcome outcome = SwitchToFirmwareManagement();
    // A close came while the headset switched: the engine does not start.
    if (IsClosing()) return FailGivenUp(job);
    switch (outcome) {
      case SwitchOutcome::kSwitched: break;
      case SwitchOutcome::kAway: return AwaitSwitchedHeadset(job, bNormalMode);
      case SwitchOutcome::kNotRecognised: return FailDispatch(job, GetStrNotRecognizedDevice);
      case SwitchOutcome::kOtherUnit: return FailDispatch(job, GetStrNotRecognizedDevice, {}, 2);
      case SwitchOutcome::kUntold: return FailDispatch(job, GetStrUnitNotTold);
      case SwitchOutcome::kRefused: return FailDispatch(job, GetStrNotRecognizedDevice, "[9][2]", 2);
      case SwitchOutcome::kSilent: return FailUnanswered(job, {});
    }
  }
  ContinueToEngine(job, bConfirmed, bNormalMode);
}

void CDialogFirmwareUpdate::AwaitSwitchedHeadset(CFirmwareJob& job, bool bArchive) {
  CUpdaterDlg* pMain = GetMainDialog();
  m_deviceWait.StartSwitch(UnitOfUpdate(), std::max(job.m_nProgress.load(), 0) * kBarStepsPerPercent, job,
                           pMain->m_nPage);
  HandOverStatus(job);
  SetTimer(IDT_FW_WAITDEVICE, kDeviceWaitMs);
  m_nWaitTimerId = IDT_FW_WAITDEVICE;
  m_bArchiveAfterSwitch = bArchive;
}

void CDialogFirmwareUpdate::ContinueToEngine(CFirmwareJob& job, bool bConfirmed, bool bArchive) {
  CUpdaterDlg* pMain = GetMainDialog();
  const int nTarget = pMain->m_nDeviceTarget;
  const auto code = [bConfirmed](const char* text) { return bConfirmed ? std::string() : std::string(text); };
  platform::IDfuEngine& engine = platform::Dfu();
  // A close came while the headset was switched: its firmware stays.
  if (IsClosing()) return FailGivenUp(job);
  // The devices are asked off the window's thread (the page leaves its
  // keys to put back alone while the window is busy).
  const int nUsbStatusAtStart = pMain->m_nUsbStatus;
  const CDeviceProfile recognised = pMain->m_deviceProfile;
  std::vector<std::string> places;
  EnginePresence presence = EnginePresence::kNotTheDevice;
  // Reads only: the keys it plans to reset are written once every check has
  // passed.
  const UnitIdentity unit = pMain->RecognisedUnit();
  StoreIdentityCheck identity;
  int nEnginePresent = 0;
  pMain->RunDeviceExchange([&] {
    // Keys an earlier update wrote and could not put back (its device was
    // away) go back before this device is looked at.
    m_storeKeys.PutBack();
    presence = CheckEnginePresence(nTarget, nUsbStatusAtStart, &places);
    nEnginePresent = int(ListEngineUsbDevices(nTarget).size());
    const bool bCrowded = nEnginePresent > EngineDevices(nTarget);
    if (presence == EnginePresence::kPresent && !bCrowded && IsInNormalMode(nUsbStatusAtStart)) {
      identity = CheckStoreIdentity(nTarget, recognised, unit);
    }
  });
  if (presence == EnginePresence::kPresent) m_enginePlaces = std::move(places);

  switch (presence) {
    case EnginePresence::kPresent: break;
    case EnginePresence::kPairIncomplete: return FailDispatch(job, GetStrNotRecognizedDevice, code("[9][1]"), 2);
    case EnginePresence::kNotTheDevice: return FailDispatch(job, GetStrNotRecognizedDevice, code("[9][2]"), 2);
  }
  // The engine takes the devices of its update alone on the bus: beside
  // another unit it would refuse to start, once the keys below had been
  // written to every device.
  if (nEnginePresent > EngineDevices(nTarget)) return FailCrowdedEngine(job, nEnginePresent);
  if (IsInNormalMode(pMain->m_nUsbStatus)) {
    switch (identity.result) {
      case StoreIdentity::kSame: break;
      case StoreIdentity::kOtherUnit: return FailDispatch(job, GetStrNotRecognizedDevice, code("[9][2]"), 2);
      case StoreIdentity::kUntold: return FailDispatch(job, GetStrUnitNotTold);
      case StoreIdentity::kOtherModel: return FailDispatch(job, GetStrNotRecognizedDevice, code("[9][3]"), 2);
      case StoreIdentity::kOtherVersion: return FailDispatch(job, GetStrNotRecognizedDevice, code("[9][4]"), 2);
      case StoreIdentity::kModelUnanswered: return FailUnanswered(job, code("[9][3]"));
      case StoreIdentity::kVersionUnanswered: return FailUnanswered(job, code("[9][4]"));
    }
  }

  const bool bCamera = nTarget == kFourNumberCamera;
  // The package (and the camera's images) may lie in the data folder, on a
  // share that slows down or stops answering: read and written off the
  // window's thread, with the route's own work.
  const CameraImages images = bCamera ? GetCameraImagePaths(pMain->DataFolder()) : CameraImages();
  const std::string package = job.GetPackagePath();
  CameraExtraction extraction = CameraExtraction::kDone;
  bool bValidFile = false;
  pMain->RunDeviceExchange([&] {
    if (bCamera) extraction = ExtractCameraPackage(package, images);
    if (extraction == CameraExtraction::kDone) {
      bValidFile = engine.IsDFUFileValid(bCamera ? images.dfu.string() : package);
    }
  });
  if (bCamera) {
    // The package carries the Bluetooth DFU image and the camera's own.
    switch (extraction) {
      case CameraExtraction::kDone: break;
      case CameraExtraction::kCorrupted: return FailDispatch(job, GetStrFirmwareCorrupted);
      case CameraExtraction::kCannotWrite: return FailDispatch(job, GetStrCannotOpenFile);
    }
    job.SetPackagePath(images.dfu.string());
  }
  if (!bValidFile) {
    return FailDispatch(job, GetStrCannotGetStatus, bCamera ? std::string() : code("[9][5]"));
  }
  DfuCheckRequest request;
  request.path = job.GetPackagePath();
  request.nProfileModel = pMain->m_deviceProfile.m_nModel;
  request.nDeviceTarget = nTarget;
  CDfuStoreConnector store(unit);
  DfuCheckServices services;
  services.compactName = [](int nModel) { return GetModelName(nModel, kFileForm); };
  services.isPartnerAddress = [nTarget](const std::string& lap) { return IsAddressInRangeA(nTarget, lap); };
  services.pStore = &store;
  bool bPartnerVariant = false;
  DfuCheckResult fileCheck = DfuCheckResult::kUnanswered;
  pMain->RunDeviceExchange([&] { fileCheck = CheckDfuFile(request, services); });
  switch (fileCheck) {
    case DfuCheckResult::kAccepted: break;
    case DfuCheckResult::kAcceptedAsPartner: bPartnerVariant = true; break;
    case DfuCheckResult::kUnanswered: return FailUnanswered(job, bCamera ? std::string() : code("[9][6]"));
    case DfuCheckResult::kRefused:
      return FailDispatch(job, [nTarget](int i) { return GetStrFirmwareNotFor(nTarget, i); },
                          bCamera ? std::string() : code("[9][6]"));
  }
  job.m_nStep = FWSTEP_CHECKING;

  // The settings are archived, and a failure told, before anything is
  // written to the device: an update that goes no further leaves it as it
  // was. What is written then is put back if the update stops before its
  // firmware moves (EndJob).
  const int nPage = pMain->m_nPage;
  const int nUsbStatus = pMain->m_nUsbStatus;
  // A close came while the devices were asked (the window went on
  // meanwhile): nothing more is asked of the user, nothing is written to
  // them, the engine does not start.
  if (IsClosing()) return FailGivenUp(job);
  if (nPage == 3) {
    job.SetStatusAll([&](int i) {
      return JoinAfterSentence(GetStrOperationRunning(nPage, nUsbStatus, i),
                               bArchive ? GetStrMakingBackup(i) : GetStrWithoutBackup(i), i);
    });
    if (!bConfirmed && bArchive && !ArchiveBeforeEngine()) return FailGivenUp(job);
  }
  // What the units' version keys hold before the update writes to them
  // tells, once they are back, whether they still run the firmware they
  // ran.
  const bool bReadUnits = IsInNormalMode(pMain->m_nUsbStatus);
  std::vector<UnitVersionKeys> unitKeys;
  std::vector<StoreKeyPlan> keys = PlanStoreKeyResets(identity);
  if (bPartnerVariant) keys.push_back(PlanPartnerRewrite(store.UnitPath(), unit));
  bool bUnanswered = false;
  bool bOtherUnit = false;
  bool bWritten = false;
  pMain->RunDeviceExchange([&] {
    if (bReadUnits) unitKeys = ReadUnitsVersionKeys(nTarget);
    bWritten = m_storeKeys.Write(keys, &bUnanswered, &bOtherUnit);
  });
  if (bReadUnits) m_unitKeysAtStart = std::move(unitKeys);
  if (!bWritten) {
    if (bUnanswered) return FailUnanswered(job, code("[9][10]"));
    if (bOtherUnit) return FailDispatch(job, GetStrNotRecognizedDevice, code("[9][10]"), 2);
    return FailDispatch(job, GetStrCannotUpdate, code("[9][10]"));
  }
  // The rewritten unit restarts under the variant's product id.
  if (bPartnerVariant) m_nRewrittenProductId = PartnerVariantProductId();

  job.m_nStep = FWSTEP_PREPARED;
  job.SetStatusAll([&](int i) { return GetStrOperationRunning(nPage, nUsbStatus, i); });
  BeginJobPhase(job, *this);
  m_dfu.StartDfu(job, DfuContext(), UnitOfUpdate());
  // Where the unit was found as the engine was bound to it: the wait for
  // it after its restart looks there.
  m_enginePlaces = m_dfu.UnitPlaces();
  job.m_nStep = FWSTEP_RECONFIGURE;
}

void CDialogFirmwareUpdate::FailCrowdedEngine(CFirmwareJob& job, int nPresent) {
  // As the engine refuses them when it starts.
  FailDispatch(job, [nPresent](int i) { return GetStrUsbNotMatchCount(nPresent, i); });
}

bool CDialogFirmwareUpdate::ArchiveBeforeEngine() {
  CUpdaterDlg* pMain = GetMainDialog();
  const std::filesystem::path archive =
      SettingsArchivePath(pMain->DataFolder(), GetModelName(pMain->m_nDeviceTarget, kFileForm));
  // Written off the window's thread, which shows the operation's status
  // meanwhile: the data folder may lie on a share that slows down or stops
  // answering. One not written within the bound is a backup that failed.
  std::optional<std::optional<std::int64_t>> archived;
  if (!archive.empty()) {
    archived = pMain->RunFileWork([archive, profile = pMain->m_deviceProfile, now = std::time(nullptr)]() mutable {
      return WriteSettingsArchive(archive, profile, now) ? std::optional<std::int64_t>(profile.m_timeArchived)
                                                         : std::nullopt;
    });
  }
  if (archived && *archived) pMain->m_deviceProfile.m_timeArchived = **archived;
  // A close came meanwhile (which ends the wait): nothing is asked of the
  // user, nothing is written to the device.
  if (IsClosing()) return false;
  if (archived && *archived) return true;
  // The update clears the device's settings: the user learns that they
  // were not saved before it goes on, the status line saying so meanwhile.
  CFirmwareJob& job = ActiveJob();
  SetBackupFailedStatus(job, pMain->m_nPage, pMain->m_nUsbStatus);
  HandOverStatus(job);
  const int nLanguage = pMain->m_nLanguage;
  CDialogMessageBox box(pMain);
  box.Setup(GetStrBackupFailed(nLanguage), 1, std::nullopt, GetStrOk(nLanguage), {500, 180});
  return box.DoModal() == IDOK;
}

void CDialogFirmwareUpdate::PostDfuCallback() {
  QMetaObject::invokeMethod(this, platform::HandOver([this] { OnDfuCallbackMessage(); }), Qt::QueuedConnection);
}

void CDialogFirmwareUpdate::OnDfuCallbackMessage() {
  if (GetMainDialog() == nullptr) return;
  m_dfu.OnDfuCallback(ActiveJob(), DfuContext());
}

void CDialogFirmwareUpdate::ShowHoldPopup(CFirmwareJob& job, bool bTwoButtons) {
  ShowPopup(job, bTwoButtons ? MonitorPopup::kHoldTwoButtons : MonitorPopup::kHoldOneButton);
}

CDialogFirmwareUpdate::AfterBack CDialogFirmwareUpdate::ContinueAfterDeviceBack(CFirmwareJob& job) {
  CUpdaterDlg* pMain = GetMainDialog();
  const int nTarget = pMain->m_nDeviceTarget;
  if (nTarget == kPairModel && m_dfu.m_nActiveEngine != 2) {
    const DfuJobContext context = DfuContext();
    if (!m_dfu.StartSecondDevice(job, context)) return AfterBack::kFailed;
    job.SetStatusAll([&](int i) { return GetStrOperationRunning(context.nPage, context.nUsbStatus, i); });
    return AfterBack::kGoesOn;
  }
  if (nTarget == kFourNumberCamera && m_dfu.m_nActiveEngine != 0) {
    // The camera takes its own firmware from its memory card: a step of
    // its update, which no close cuts (its Bluetooth firmware has moved).
    // Off the window's thread, as work on the data folder, where the image
    // lies, waited for as long as it moves: a step the share or the card
    // does not answer for within the wait is a copy that failed.
    const CameraImages images = GetCameraImagePaths(pMain->DataFolder());
    const std::optional<CameraCardCopy> copy = pMain->RunMovingFileWork(
        [images](platform::WorkMoves& moves) { return CopyCameraCardImage(images, [&moves] { return moves.Moved(); }); });
    if (copy != CameraCardCopy::kCopied) {
      m_bFailedOnItsOwn = true;
      FailDispatch(job, GetStrCameraUpdateFailed, "[9][11]");
      return AfterBack::kFailed;
    }
  }
  return AfterBack::kDone;
}
