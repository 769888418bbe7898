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

#include "transport/BlueCorePath.h"
#include "transport/RecognitionHost.h"

// Identifies the device and fills the main window's state. pSaved: the
// settings to write back to the device (after a firmware restore), or null.
// bInteractive: the user pressed NEXT (some results show a box only then).
// The page's AutoRun value decides where a success leads: 0 the firmware
// update page, 3..7 that page, above 100 page AutoRun - 100. Returns the
// result RR_*.
int IdentifyDevice(IRecognitionHost& host, IBlueCorePath& blueCore, const CDeviceProfile* pSaved,
                   bool bInteractive);

// Models whose HID interface is asked for its state before it is used:
// group A is usable over HID while the state byte is not 0, group B while
// it is 0.
bool IsStateQueryGroupA(int nModel);
bool IsStateQueryGroupB(int nModel);
