#pragma once
// The BlueCore path of the identification: every device that the HID search
// does not take (no interface of the six HID models, or a device whose state
// query sent it away) is identified through the chip vendor's DFU engine and
// the persistent store (transport/BlueCoreIdentification.h). IdentifyDevice
// (transport/Identification.h) calls it through IBlueCorePath, so that tests
// and other paths can stand in for it; MakeBlueCorePath gives the program's.
//
// Contract of a path (what IdentifyDevice relies on):
//
// Called with the busy flag set, the status line showing "On recognizing
// device." and the main window's profile cleared (a default CDeviceProfile).
// Before it returns it must have:
// - closed both HID handles (host.CloseHidHandles()) and left them empty;
// - set DeviceTarget to 0 at the start of its device loop, then to the model
//   of the first known device (kept when no known device is present);
// - for each device it accepts: filled host.Profile() (identity, versions,
//   address, switch and level members, FM block, speed-dial numbers, and in
//   m_nUnreadSettings the groups of settings whose reads got no answer), set
//   Recognized to 1, UsbStatus to the device's product id (bit 15 for
//   firmware-management mode) and the sub-pages with GetSubPages;
// - left HidVariant1..3 and SpeakerType unchanged;
// - released the chip vendor's USB transport, however its loop ended;
// - filled the report: the counters the device-count checks read, and what
//   it could not do (refused writes, an activation that failed, a device
//   that cannot be read on this system or stopped answering).
// It must not touch the busy flag, the status line or the page, nor show a
// box: IdentifyDevice ends the busy state, runs CheckDeviceCounts on the
// counters and presents the result with the report's notes.
//
// Results a path may return: RR_RECOGNIZED, RR_RECOGNIZED_BY_PID,
// RR_NOT_FOUND, RR_OTHER_MODEL, RR_ACTIVATED, RR_DFU_LIST_LONG,
// RR_NO_CARD_FILE, and RR_OTHER_UNIT where the host looks for a unit
// (IRecognitionHost::SoughtUnit) and finds another one of its model.

#include <memory>

#include "transport/BlueCoreIdentification.h"
#include "transport/RecognitionHost.h"

struct BlueCoreOutcome {
  int nResult = RR_NOT_FOUND;
  BlueCoreReport report;
};

class IBlueCorePath {
 public:
  virtual ~IBlueCorePath() = default;

  // Identifies the device on the BlueCore path (contract above). pSaved: the
  // settings to write to the device after a firmware restore, or null.
  virtual BlueCoreOutcome Identify(IRecognitionHost& host, const CDeviceProfile* pSaved) = 0;
};

// The program's BlueCore path: IdentifyBlueCoreDevice over the installed DFU
// engine, on the host's state.
std::unique_ptr<IBlueCorePath> MakeBlueCorePath();
