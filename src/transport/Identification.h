#pragma once
// Identification of the connected device: the operation behind NEXT on the
// recognition page and behind every re-identification after an update, a
// restore or a settings write.
//
// It looks for the HID interface of one of the six HID models first (state
// query for the models that need it), identifies such a device over HID
// (transport/HidIdentification.h), and hands every other device to the
// BlueCore path (transport/BlueCorePath.h), whose result it checks against
// the device counts. For the models with speaker accessories it takes the
// speaker type from the configuration words read. It then presents the
// result: the status line in all UI languages, a message box where the user
// must act, and the next wizard page. The main window is reached through
// IRecognitionHost only.

#include <string>
#include <vector>

#include "transport/BlueCorePath.h"
#include "transport/HidIdentification.h"
#include "transport/RecognitionHost.h"

// What the device told, as the presentation of the result needs it besides
// the host's state.
struct IdentificationFindings {
  int nResult = RR_NOT_FOUND;
  bool bInteractive = false;
  bool bAccessDenied = false;  // a known HID interface was there but could not be opened
  HidIdentificationNotes notes;
  // Of the BlueCore path: a device that cannot be read on this system, an
  // activation that failed.
  bool bNotReadable = false;
  bool bActivationFailed = false;
  // Changes the identification would have made were refused: changes
  // through the chip's engine are not enabled on this system.
  bool bWritesNotEnabled = false;
  // The device was found but answered none of the requests of its identity.
  bool bSilent = false;
  // The device did not report its firmware version.
  bool bVersionUnread = false;
  // The data folder did not answer for the record of keys to put back on
  // the unit (or one an operation before it left), within its wait.
  bool bRecordsUnreached = false;
  // RR_OTHER_UNIT: nothing told which unit of the model is the one looked
  // for (else another unit was there in its place).
  bool bUntold = false;
  // A unit recognised: the places on the bus of the HID interfaces it was
  // identified through, or, reached through its chip, its chip's USB place
  // and the places of the HID interfaces that told its address; none where
  // nothing tells them.
  std::vector<std::string> places;
};

// Identifies the device and fills the main window's state. pSaved: the
// settings to write back to the device (after a firmware restore), or null.
// bInteractive: the user pressed NEXT (some results show a box only then).
// The page's AutoRun value decides where a success leads: 0 the firmware
// update page, 3..7 that page, above 100 page AutoRun - 100. Returns the
// result RR_*.
int IdentifyDevice(IRecognitionHost& host, IBlueCorePath& blueCore, const CDeviceProfile* pSaved,
                   bool bInteractive);

// IdentifyDevice in its three parts, for a caller that runs the device's
// part where the window does not wait for it:
// - BeginIdentification: the running sentence on the status line, the busy
//   state, the refresh (window operations only);
// - ReadDeviceIdentity: everything that speaks to the device, on the host's
//   state; of the window's operations it calls only CloseHidHandles,
//   UpdateUI, ShowConnectInstructions, PutBackKeys and Pause (never the
//   status line, a page or a box);
// - PresentIdentification: the status line, the boxes and the next page
//   (window operations only); returns the result RR_*.
void BeginIdentification(IRecognitionHost& host);
IdentificationFindings ReadDeviceIdentity(IRecognitionHost& host, IBlueCorePath& blueCore,
                                          const CDeviceProfile* pSaved, bool bInteractive);
int PresentIdentification(IRecognitionHost& host, const IdentificationFindings& findings);

// The auto-run value of the identification that follows a write of a
// settings page the unit took (the page, 5 to 7; above 100 for YES in the
// save question): one that does not recognise the unit again says so below
// the save, and the window keeps the unit the write found
// (IRecognitionHost::KeepUnitOfWrite) rather than handing over to the
// identification the user starts.
bool IsAutoRunAfterWrite(int nAutoRun);

// Models whose HID interface is asked for its state before it is used:
// group A is usable over HID while the state byte is not 0, group B while
// it is 0.
bool IsStateQueryGroupA(int nModel);
bool IsStateQueryGroupB(int nModel);
