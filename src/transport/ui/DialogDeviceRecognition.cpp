#include "transport/ui/DialogDeviceRecognition.h"

#include <QApplication>
#include <QLabel>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <thread>

#include "app/DeviceHeader.h"
#include "app/DialogMessageBox.h"
#include "app/ShellRules.h"
#include "app/UpdaterDlg.h"
#include "device/DeviceProfile.h"
#include "transport/Identification.h"
#include "transport/RecognitionResult.h"
#include "transport/RecognitionTexts.h"

namespace {

// Geometry of the instructions in dialog units of the page.
constexpr int kInstructionsRect[] = {2, 1, 310, 140};

// A text of the program as rich text: markup characters escaped, line
// breaks kept, and the blanks that indent a line kept.
QString ToRichText(const std::string& strText) {
  QString html;
  bool bLineStart = true;
  for (const QChar c : QString::fromStdString(strText)) {
    if (c == u'\r') continue;
    if (c == u'\n') {
      html += QStringLiteral("<br>");
      bLineStart = true;
      continue;
    }
    if (c == u' ' && bLineStart) {
      html += QStringLiteral("&nbsp;");
      continue;
    }
    bLineStart = false;
    html += QString(c).toHtmlEscaped();
  }
  return html;
}

// The main window as the identification core sees it.
class CMainWindowHost final : public IRecognitionHost {
 public:
  CMainWindowHost(CDialogDeviceRecognition& page, CUpdaterDlg& main, bool bSavedOnlyToUnitTold)
      : m_page(page), m_main(main), m_bSavedOnlyToUnitTold(bSavedOnlyToUnitTold) {}
  ~CMainWindowHost() override { SetWaitCursor(false); }

  CDeviceProfile& Profile() override { return m_main.m_deviceProfile; }
  HidHandle& HidDevice() override { return m_main.m_hHidDevice; }
  HidHandle& HidDevice2() override { return m_main.m_hHidDevice2; }

  int Value(SharedValue value) const override {
    switch (value) {
      case SharedValue::Page: return m_main.m_nPage;
      case SharedValue::DeviceTarget: return m_main.m_nDeviceTarget;
      case SharedValue::UsbStatus: return m_main.m_nUsbStatus;
      case SharedValue::Recognized: return m_main.m_bRecognized;
      case SharedValue::Busy: return m_main.m_bBusy;
      case SharedValue::Language: return m_main.m_nLanguage;
      case SharedValue::AutoRun: return m_page.m_nAutoRun;
      case SharedValue::HidVariant1: return m_main.m_nHidVariant1;
      case SharedValue::HidVariant2: return m_main.m_nHidVariant2;
      case SharedValue::HidVariant3: return m_main.m_nHidVariant3;
      case SharedValue::SpeakerType: return m_main.m_nSpeakerType;
    }
    return 0;
  }

  void SetValue(SharedValue value, int n) override {
    switch (value) {
      case SharedValue::Page: m_main.m_nPage = n; break;
      case SharedValue::DeviceTarget: m_main.m_nDeviceTarget = n; break;
      case SharedValue::UsbStatus: m_main.m_nUsbStatus = n; break;
      case SharedValue::Recognized: m_main.m_bRecognized = n; break;
      case SharedValue::Busy:
        m_main.m_bBusy = n;
        SetWaitCursor(n != 0);
        break;
      case SharedValue::Language: m_main.m_nLanguage = n; break;
      case SharedValue::AutoRun: m_page.m_nAutoRun = n; break;
      case SharedValue::HidVariant1: m_main.m_nHidVariant1 = n; break;
      case SharedValue::HidVariant2: m_main.m_nHidVariant2 = n; break;
      case SharedValue::HidVariant3: m_main.m_nHidVariant3 = n; break;
      case SharedValue::SpeakerType: m_main.m_nSpeakerType = n; break;
    }
  }

  SubPageState SubPages() const override {
    SubPageState state;
    state.nCount = m_main.m_nSubPageCount;
    for (int i = 0; i < 3; ++i) state.anKinds[i] = m_main.m_nSubPageKind[i];
    state.nCurrent = m_main.m_nSubPage;
    return state;
  }
  void SetSubPages(const SubPageState& state) override {
    m_main.m_nSubPageCount = state.nCount;
    for (int i = 0; i < 3; ++i) m_main.m_nSubPageKind[i] = state.anKinds[i];
    m_main.m_nSubPage = state.nCurrent;
  }

  bool MatchesDeviceTarget(int nTarget, int nCode) const override { return IsTargetVariant(nTarget, nCode); }
  UnitIdentity SoughtUnit() const override { return m_main.m_recognisedUnit; }
  std::shared_ptr<UnitTrail> TrailOfAct() const override { return m_main.m_unitTrail; }
  bool WritesBackOnlyToUnitTold() const override { return m_bSavedOnlyToUnitTold; }
  bool PutBackKeys(CPsStore& store, const std::array<std::uint8_t, 8>& address) override {
    return m_main.m_dlgFirmwareUpdate.PutBackUnitKeys(store, address);
  }

  std::string StatusText(int nLanguage) const override {
    return nLanguage >= 0 && nLanguage < kUiLanguageCount ? m_main.m_strStatus[nLanguage] : std::string();
  }
  void SetStatusText(const std::string& strText, int nLanguage) override { m_main.SetStatusText(strText, nLanguage); }
  void ShowStatus(const std::string& strText, bool bError) override { m_main.ShowStatus(strText, bError); }

  void UpdateUI() override { m_main.UpdateUI(); }
  void ShowConnectInstructions() override { m_page.ShowConnectInstructions(); }
  void EnterRecognitionPage(int nMode) override { m_page.EnterRecognitionPage(nMode); }
  void CloseHidHandles() override { m_main.CloseHidHandles(); }
  void GoToPage(int nPage) override { m_main.GoToPage(nPage); }
  void SwitchToPage(int nPage) override {
    switch (nPage) {
      case 3: m_main.GoToFirmwareUpdatePage(false); break;
      case 4: m_main.GoToFirmwareRestorePage(false); break;
      case 5: m_main.GoToDeviceSettingPage(false); break;
      case 6: m_main.GoToFmRadioPage(false); break;
      case 7: m_main.GoToSpeedDialPage(false); break;
      default: break;
    }
  }
  void GoToWelcomePage() override { m_main.GoToWelcomePage(); }

  void EndOperation(const OperationOutcome& outcome) override { m_main.EndOperation(outcome); }
  void KeepUnitOfWrite() override { m_main.KeepUnitOfWrite(); }

  int ShowMessageBox(const RecognitionBox& box) override {
    CDialogMessageBox dialog(&m_main);
    dialog.Setup(box.strText, box.nSymbolKind, box.cancel, box.ok, BoxSize{box.cx, box.cy});
    switch (dialog.DoModal()) {
      case IDOK: return kBoxResultOk;
      case IDCANCEL: return kBoxResultCancel;
      default: return kBoxResultNone;  // closed unanswered: its Cancel may start something
    }
  }

  void Pause(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

 private:
  // The wait cursor while the identification holds the window busy.
  void SetWaitCursor(bool bOn) {
    if (bOn == m_bWaitCursor) return;
    m_bWaitCursor = bOn;
    if (bOn) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
      QApplication::restoreOverrideCursor();
    }
  }

  CDialogDeviceRecognition& m_page;
  CUpdaterDlg& m_main;
  bool m_bSavedOnlyToUnitTold;
  bool m_bWaitCursor = false;
};

// The main window's state as the device's part of an identification sees
// it off the window's thread: copies taken from the window's host before,
// handed back to it on the window's thread after; the window's refreshes
// it asks for are made then. The window shows and paints only its own state
// meanwhile.
class CExchangeHost final : public IRecognitionHost {
 public:
  explicit CExchangeHost(IRecognitionHost& window)
      : m_window(window),
        m_profile(window.Profile()),
        m_hid1(window.HidDevice()),
        m_hid2(window.HidDevice2()),
        m_pages(window.SubPages()),
        m_sought(window.SoughtUnit()),
        m_trail(window.TrailOfAct()),
        m_bSavedOnlyToUnitTold(window.WritesBackOnlyToUnitTold()) {
    for (std::size_t i = 0; i < kValueCount; ++i) m_values[i] = window.Value(SharedValue(i));
    for (int l = 0; l < kUiLanguageCount; ++l) m_status[std::size_t(l)] = window.StatusText(l);
  }

  // On the window's thread, once the device's part has ended: the window
  // takes what it did, in the order the window's own host would have seen
  // it (the handles closed, then the state, then the refresh).
  void HandBack() {
    if (m_bHandlesClosed) m_window.CloseHidHandles();
    m_window.HidDevice() = m_hid1;
    m_window.HidDevice2() = m_hid2;
    m_window.Profile() = m_profile;
    m_window.SetSubPages(m_pages);
    for (std::size_t i = 0; i < kValueCount; ++i) {
      if (m_window.Value(SharedValue(i)) != m_values[i]) m_window.SetValue(SharedValue(i), m_values[i]);
    }
    for (int l = 0; l < kUiLanguageCount; ++l) {
      if (m_window.StatusText(l) != m_status[std::size_t(l)]) m_window.SetStatusText(m_status[std::size_t(l)], l);
    }
    if (m_shown) m_window.ShowStatus(m_shown->first, m_shown->second);
    if (m_bUpdateUI) m_window.UpdateUI();
    if (m_bInstructions) m_window.ShowConnectInstructions();
  }

  CDeviceProfile& Profile() override { return m_profile; }
  HidHandle& HidDevice() override { return m_hid1; }
  HidHandle& HidDevice2() override { return m_hid2; }
  int Value(SharedValue value) const override { return m_values[std::size_t(value)]; }
  void SetValue(SharedValue value, int n) override { m_values[std::size_t(value)] = n; }
  SubPageState SubPages() const override { return m_pages; }
  void SetSubPages(const SubPageState& state) override { m_pages = state; }
  bool MatchesDeviceTarget(int nTarget, int nCode) const override { return IsTargetVariant(nTarget, nCode); }
  UnitIdentity SoughtUnit() const override { return m_sought; }
  std::shared_ptr<UnitTrail> TrailOfAct() const override { return m_trail; }
  bool WritesBackOnlyToUnitTold() const override { return m_bSavedOnlyToUnitTold; }
  // The firmware page's keys to put back: it leaves them alone while the
  // window is busy.
  bool PutBackKeys(CPsStore& store, const std::array<std::uint8_t, 8>& address) override {
    return m_window.PutBackKeys(store, address);
  }

  std::string StatusText(int nLanguage) const override {
    return nLanguage >= 0 && nLanguage < kUiLanguageCount ? m_status[std::size_t(nLanguage)] : std::string();
  }
  void SetStatusText(const std::string& strText, int nLanguage) override {
    if (nLanguage >= 0 && nLanguage < kUiLanguageCount) m_status[std::size_t(nLanguage)] = strText;
  }
  void ShowStatus(const std::string& strText, bool bError) override { m_shown.emplace(strText, bError); }

  void UpdateUI() override { m_bUpdateUI = true; }
  void ShowConnectInstructions() override { m_bInstructions = true; }
  void CloseHidHandles() override {
    m_hid1.reset();
    m_hid2.reset();
    m_bHandlesClosed = true;
  }
  // The device's part shows no page and no box (ReadDeviceIdentity).
  void EnterRecognitionPage(int) override {}
  void GoToPage(int) override {}
  void SwitchToPage(int) override {}
  void GoToWelcomePage() override {}
  int ShowMessageBox(const RecognitionBox&) override { return kBoxResultNone; }

  void Pause(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

 private:
  static constexpr std::size_t kValueCount = std::size_t(SharedValue::SpeakerType) + 1;

  IRecognitionHost& m_window;
  CDeviceProfile m_profile;
  HidHandle m_hid1;
  HidHandle m_hid2;
  SubPageState m_pages;
  UnitIdentity m_sought;
  std::shared_ptr<UnitTrail> m_trail;
  bool m_bSavedOnlyToUnitTold;
  std::array<int, kValueCount> m_values{};
  std::array<std::string, kUiLanguageCount> m_status;
  std::optional<std::pair<std::string, bool>> m_shown;
  bool m_bUpdateUI = false;
  bool m_bInstructions = false;
  bool m_bHandlesClosed = false;
};

}  // namespace

CDialogDeviceRecognition::CDialogDeviceRecognition(QWidget* parent)
    : CPageDialog(183, parent), m_pBlueCorePath(MakeBlueCorePath()) {}

CDialogDeviceRecognition::~CDialogDeviceRecognition() = default;

void CDialogDeviceRecognition::OnInitPage() {
  // White page, instructions in the bold page font.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);

  m_staticInstructions = new QLabel(this);
  m_staticInstructions->setObjectName(QStringLiteral("1024"));
  m_staticInstructions->setGeometry(CUpdaterDlg::DialogRect(kInstructionsRect[0], kInstructionsRect[1],
                                                            kInstructionsRect[2], kInstructionsRect[3]));
  m_staticInstructions->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_staticInstructions->setWordWrap(true);
  m_staticInstructions->setTextFormat(Qt::RichText);
  QFont bold = m_staticInstructions->font();
  bold.setBold(true);
  m_staticInstructions->setFont(bold);
}

void CDialogDeviceRecognition::EnterRecognitionPage(int nMode) {
  m_nInstructionMode = nMode;
  if (CUpdaterDlg* pMain = GetMainDialog()) pMain->m_nProgress = -1;
  ShowConnectInstructions();
}

void CDialogDeviceRecognition::ShowConnectInstructions() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (m_staticInstructions == nullptr || pMain == nullptr) return;
  m_staticInstructions->setText(ToRichText(ConnectStepsText(pMain->m_nLanguage)));
}

int CDialogDeviceRecognition::IdentifyDevice(CDeviceProfile* pSaved, bool bInteractive) {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return RR_NOT_FOUND;
  // The user's identification takes whatever is connected; the one after
  // an operation looks for the unit recognised, and so does the one NEXT
  // runs with the settings that operation writes back (handed over to it),
  // which go only to a unit that tells the unit's address.
  if (bInteractive && pSaved == nullptr) pMain->m_recognisedUnit = {};
  // The one after an operation continues the act's trail; the user's
  // begins one of its own.
  if (bInteractive || !pMain->m_unitTrail) pMain->BeginUnitAct();
  const UnitIdentity sought = pMain->m_recognisedUnit;
  CMainWindowHost host(*this, *pMain, bInteractive && pSaved != nullptr);
  BeginIdentification(host);
  // The device is asked off the window's thread, on copies of the window's
  // state, which the window takes back once it has answered.
  CExchangeHost exchange(host);
  IdentificationFindings findings;
  // The revision the header shows of a model that has one is read there
  // too, of the interface the window takes.
  std::optional<int> revision;
  pMain->RunDeviceExchange([&] {
    findings = ReadDeviceIdentity(exchange, *m_pBlueCorePath, pSaved, bInteractive);
    if (exchange.Profile().m_nModel == kRevisionedModel && exchange.HidDevice()) {
      revision = QueryHardwareRevision(exchange.HidDevice());
    }
  });
  // What the data folder did not answer for, of this identification or the
  // operation before it, is said with what the identification met.
  findings.bRecordsUnreached = pMain->m_dlgFirmwareUpdate.TakeRecordsUnreached();
  // Kept with the unit before the window refreshes its header: the header
  // only ever shows what is kept.
  if (revision) pMain->KeepHardwareRevision(*revision);
  exchange.HandBack();
  // The model of a device recognised is the device's word, not a guess.
  // The unit recognised is known as itself from now on, with its places on
  // the bus. An identification that looked for the unit recognised takes
  // only it: what it did not tell now (its address, in its update mode at
  // its place; its places, where nothing told them), it keeps as before.
  if (findings.nResult == RR_RECOGNIZED || findings.nResult == RR_RECOGNIZED_BY_PID) {
    pMain->TakeTargetFromDevice();
    UnitIdentity unit = UnitIdentity::Of(pMain->m_nDeviceTarget, pMain->m_deviceProfile.m_strBdAddress);
    unit.places = findings.places;
    if (sought.nModel == unit.nModel) {
      if (!unit.TellsAddress()) unit.addresses = sought.addresses;
      if (unit.places.empty()) unit.places = sought.places;
    }
    pMain->m_recognisedUnit = std::move(unit);
  }
  return PresentIdentification(host, findings);
}

void CDialogDeviceRecognition::SetBlueCorePath(std::unique_ptr<IBlueCorePath> pPath) {
  if (pPath) m_pBlueCorePath = std::move(pPath);
}

bool CDialogDeviceRecognition::FindHidDevice(bool bFillMain, int* pModel, HidHandle* pHandles) {
  m_hidAccess = {};
  int model = 0;
  if (bFillMain) {
    CUpdaterDlg* pMain = GetMainDialog();
    if (pMain == nullptr) return false;
    if (!FindRecognitionHidDevice(pMain->m_hHidDevice, pMain->m_hHidDevice2, model, &m_hidAccess)) {
      return false;
    }
    pMain->m_nDeviceTarget = model;
    return true;
  }
  if (pHandles == nullptr) return false;
  if (!FindRecognitionHidDevice(pHandles[0], pHandles[1], model, &m_hidAccess)) return false;
  if (pModel != nullptr) *pModel = model;
  return true;
}

bool CDialogDeviceRecognition::FindDualHidDevice() {
  m_hidAccess = {};
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return false;
  DualHidVersions versions;
  const bool found = ::FindDualHidDevice(pMain->m_hHidDevice, pMain->m_hHidDevice2, versions, &m_hidAccess);
  CDeviceProfile& profile = pMain->m_deviceProfile;
  if (versions.hasFirst) {
    const HidVersionRecord& v = versions.first;
    profile.m_nVersionMajor = profile.m_nVersion01Major = v.major;
    profile.m_nVersionMinor = profile.m_nVersion01Minor = v.minor;
    profile.m_nSecondaryVersionType = profile.m_nVersion01SecondaryType = v.secondaryType;
    profile.m_nSecondaryVersion = profile.m_nVersion01Secondary = v.secondary;
    profile.m_nVersionExtra = profile.m_nVersion01Extra = v.extra;
    profile.m_bVersionUnread = profile.m_bVersion01Unread = v.bRead ? 0 : 1;
  }
  if (versions.hasSecond) {
    const HidVersionRecord& v = versions.second;
    profile.m_nVersion02Major = v.major;
    profile.m_nVersion02Minor = v.minor;
    profile.m_nVersion02SecondaryType = v.secondaryType;
    profile.m_nVersion02Secondary = v.secondary;
    profile.m_nVersion02Extra = v.extra;
    profile.m_bVersion02Unread = v.bRead ? 0 : 1;
  }
  return found;
}

bool CDialogDeviceRecognition::IsNewHardwareRevision(const std::string& strAddress) {
  CUpdaterDlg* pMain = GetMainDialog();
  return pMain != nullptr && ::IsNewHardwareRevision(pMain->m_nDeviceTarget, strAddress);
}

bool CDialogDeviceRecognition::IsAddressInRangeA(const std::string& strAddress) {
  CUpdaterDlg* pMain = GetMainDialog();
  return pMain != nullptr && ::IsAddressInRangeA(pMain->m_nDeviceTarget, strAddress);
}
