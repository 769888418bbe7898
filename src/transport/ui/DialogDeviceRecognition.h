#pragma once
// Page 2: device recognition.

#include <string>

#include "app/PageDialog.h"
#include "platform/HidHandle.h"
#include "transport/HidDiscovery.h"

class CDeviceProfile;

// Results of an identification.
enum RecognitionResult : int {
  RR_RECOGNIZED = 0,         // device identified
  RR_RECOGNIZED_BY_PID = 1,  // identified from its USB product id
  RR_NOT_FOUND = 2,          // no known device was found
  RR_OTHER_MODEL = 3,        // the device is not of the target model
  RR_ACTIVATED = 4,          // an unprogrammed device got its identity; replug it
  RR_TOO_FEW_DEVICES = 5,
  RR_TOO_MANY_DEVICES = 6,
  RR_DFU_LIST_SHORT = 7,
  RR_DFU_LIST_LONG = 8,
  RR_MODE_MISMATCH = 9,
  RR_NO_CARD_FILE = 10,      // camera without its marker file on a removable drive
};

class CDialogDeviceRecognition : public CPageDialog {
  Q_OBJECT
 public:
  explicit CDialogDeviceRecognition(QWidget* parent = nullptr);

  // What follows a successful identification: 0 nothing; otherwise the page
  // whose operation has just finished (3..7), or a page + 100.
  int m_nAutoRun = 0;
  // 1: the unplug-the-cable wording of the instructions; 0: the
  // disconnect-Bluetooth wording.
  int m_nInstructionMode = 0;

  void EnterRecognitionPage(int nMode);
  void ShowConnectInstructions();
  // Finds and identifies the connected device; returns a result code 0..10.
  int IdentifyDevice(CDeviceProfile* pSaved, bool bInteractive);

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
  // The hardware revision of the device on the main window's m_hHidDevice;
  // 0 when it does not answer.
  int QueryHidByte();
  // Production-batch tests of the low three address bytes (six hexadecimal
  // digits) for the main window's m_nDeviceTarget.
  bool IsNewHardwareRevision(const std::string& strAddress);
  bool IsAddressInRangeA(const std::string& strAddress);

  // Set by the searches above when a known interface was present but this
  // user may not open it (GetStrHidAccessDenied tells the user).
  HidAccessNote m_hidAccess;
};
