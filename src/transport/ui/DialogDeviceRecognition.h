#pragma once
// Page 2: device recognition. The page shows the connection instructions;
// NEXT runs IdentifyDevice, which identifies the connected device through
// the identification core (transport/Identification.h) on the main window's
// shared state and presents the result (status line, boxes, next page).

#include <memory>
#include <string>

#include "app/PageDialog.h"
#include "platform/HidHandle.h"
#include "transport/BlueCorePath.h"
#include "transport/HidDiscovery.h"
#include "transport/RecognitionHost.h"

class CDeviceProfile;
class QLabel;

class CDialogDeviceRecognition : public CPageDialog {
  Q_OBJECT
 public:
  explicit CDialogDeviceRecognition(QWidget* parent = nullptr);
  ~CDialogDeviceRecognition() override;

  // What follows a successful identification: 0 nothing; otherwise the page
  // whose operation has just finished (3..7), or a page + 100.
  int m_nAutoRun = 0;
  // 1: the unplug-the-cable wording of the instructions; 0: the
  // disconnect-Bluetooth wording.
  int m_nInstructionMode = 0;

  // Page 2 is entered: the instruction wording nMode, no progress bar, the
  // instructions shown.
  void EnterRecognitionPage(int nMode);
  // The two connection steps in the main window's UI language.
  void ShowConnectInstructions();
  // Finds and identifies the connected device and presents the result;
  // returns RR_*. pSaved: settings to write back to the device after a
  // firmware restore (must be of the device's model), or null.
  // bInteractive: NEXT was pressed; with pSaved, the restore's own
  // identification handed over to it: the unit restored is looked for, and
  // only a unit that tells its address is written to.
  int IdentifyDevice(CDeviceProfile* pSaved, bool bInteractive);
  // Replaces the BlueCore path of the identification (tests, or a path of
  // its own).
  void SetBlueCorePath(std::unique_ptr<IBlueCorePath> pPath);

  // The connection instructions (control 1024).
  QLabel* m_staticInstructions = nullptr;

  // --- HID discovery and device queries ---

  // The HID interface of a model recognised over HID (0x3310, 0x3320,
  // 0x3330, 0x3340, 0x3341, 0x6811). With bFillMain the handle goes to the
  // main window's m_hHidDevice and the product id to its m_nDeviceTarget,
  // otherwise to pHandles[0] and *pModel (pHandles[1] being the second
  // slot). True when an interface was found and the second slot is empty.
  bool FindHidDevice(bool bFillMain, int* pModel, HidHandle* pHandles);
  // Both main-window handles for a two-interface model, with their firmware
  // versions in the main window's profile; true when both are set.
  bool FindDualHidDevice();
  // Production-batch tests of the low three address bytes (six hexadecimal
  // digits) for the main window's m_nDeviceTarget.
  bool IsNewHardwareRevision(const std::string& strAddress);
  bool IsAddressInRangeA(const std::string& strAddress);

  // Set by the searches above when a known interface was present but this
  // user may not open it (GetStrHidAccessDenied tells the user).
  HidAccessNote m_hidAccess;

 protected:
  void OnInitPage() override;

 private:
  std::unique_ptr<IBlueCorePath> m_pBlueCorePath;
};
