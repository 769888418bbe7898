#pragma once
// The BlueCore path of the identification: every device that the HID search
// does not take (no interface of the six HID models, or a device whose state
// query sent it away) is identified through the chip vendor's DFU engine and
// the persistent store. IdentifyDevice (transport/Identification.h) calls it
// through IBlueCorePath; MakeBlueCorePath gives the program's path.
//
// Contract of a path (what IdentifyDevice relies on):
//
// Called with the busy flag set, the status line showing "On recognizing
// device.", the main window's profile cleared (a default CDeviceProfile) and
// work all 0 / empty. Before it returns it must have:
// - closed both HID handles (host.CloseHidHandles()) and left them empty;
// - set DeviceTarget to 0 at the start of its device loop, then to the model
//   of the first known device;
// - for each device it accepts: written into host.Profile() the identity and
//   version members, the version records, the address text, the twelve
//   switch and level members (m_nHandsfreeVox .. m_nAudioChannelTimeout),
//   the FM block and the speed-dial numbers (through work, which it may fill
//   and copy with ProfileWorkValues), set Recognized to 1, UsbStatus to the
//   device's product id (bit 15 for firmware-management mode) and the
//   sub-pages with GetSubPages; the configuration words, the nine feature
//   members from m_nAudioBoost on and the spares keep their values;
// - left HidVariant1..3 and SpeakerType unchanged;
// - released the chip vendor's USB transport, however its loop ended.
// It must not touch the busy flag, the status line, the page or show a box:
// IdentifyDevice ends the busy state, runs the device-count checks on the
// counts returned and presents the result.
//
// Results a path may return: RR_RECOGNIZED, RR_RECOGNIZED_BY_PID,
// RR_NOT_FOUND, RR_OTHER_MODEL, RR_ACTIVATED, RR_DFU_LIST_LONG,
// RR_NO_CARD_FILE. The count checks add RR_TOO_FEW_DEVICES,
// RR_TOO_MANY_DEVICES, RR_DFU_LIST_SHORT, RR_DFU_LIST_LONG and
// RR_MODE_MISMATCH to a result 0 or 1.

#include <memory>

#include "transport/RecognitionHost.h"
#include "transport/RecognitionWork.h"

// What the device-count checks read.
struct BlueCoreCounts {
  int nPresent = 0;           // known USB devices present (EnumKnownUsbDevices)
  int nId1 = 0;               // first and second product id it listed
  int nId2 = 0;
  int nListed = 0;            // known devices the chip vendor's engine listed
  int nConnected = 0;         // listed devices in normal mode
  int nUnconnected = 0;       // listed devices in firmware-management mode
  bool bPairDiffers = false;  // the two units of a two-unit model differ
};

struct BlueCoreOutcome {
  int nResult = RR_NOT_FOUND;
  BlueCoreCounts counts;
};

class IBlueCorePath {
 public:
  virtual ~IBlueCorePath() = default;

  // Identifies the device on the BlueCore path (contract above). pSaved: the
  // settings to write to the device after a firmware restore, or null.
  virtual BlueCoreOutcome Identify(IRecognitionHost& host, ProfileWorkValues& work,
                                   const CDeviceProfile* pSaved) = 0;
};

// The BlueCore path of the program. Until the persistent-store
// identification is built it closes the HID handles and reports
// RR_NOT_FOUND, whatever is connected.
std::unique_ptr<IBlueCorePath> MakeBlueCorePath();
