#pragma once
// The HID path of the identification: what a device of the six HID models
// tells about itself over its HID interface, read into the main window's
// profile - device name, firmware versions, Bluetooth address, configuration
// words, feature settings, FM radio block and speed-dial numbers - and,
// after a firmware restore, the saved settings written back to it first.
//
// Three families speak differently:
// - feature-word models 0x3340, 0x3341: standard reports, feature word 0x36;
// - configuration-word models 0x3310, 0x3320, 0x3330: standard reports,
//   configuration words 0x04 (0x3320 has a second unit, product id 0x3120);
// - control-report model 0x6811: 62-byte control reports.
//
// A read the device answers with a failure status, or with a malformed
// reply, does not stop the identification: the profile takes the model's
// fallback values, and for a settings read the failure is recorded
// (HidIdentificationNotes and the profile's m_nUnreadSettings), so that the
// status line can say so. A read that gets no reply at all (a time-out, a
// transfer that fails on the link, a device gone) is decided per read: in
// the identity - name, versions, address, of either unit of model 0x3320 -
// the device does not answer and the identification stops there, before
// anything is written to it (bSilent); in the settings it is recorded as any
// failed settings read is.

#include "transport/HidReports.h"
#include "transport/RecognitionHost.h"
#include "transport/RecognitionWork.h"

// Product id of the second unit of model 0x3320.
constexpr int kSecondUnitProductId = 0x3120;

// The family of a HID model.
enum class HidModelFamily { None, FeatureWord, ConfigWord, Control };
HidModelFamily GetHidModelFamily(int nModel);

// The name a HID model gets when it does not tell its own; "" for any other
// code.
const char* HidFallbackName(int nModel);

// The report buffers of one identification, shared by all its HID steps: a
// request that a step does not clear keeps what the previous one left in it.
struct HidIdentificationBuffers {
  CHidRequest request;
  CHidReply reply;
  CHidControlReport controlRequest;
  CHidControlReport controlReply;
};

// What the HID path could not do as asked.
struct HidIdentificationNotes {
  int nUnreadSettings = 0;           // kUnread* bits (also in the profile)
  bool bSavedForOtherModel = false;  // the saved settings were not written: other model
  int nWriteBackFailures = 0;        // write-back requests refused or unanswered
  // A read of the identity got no reply at all: the device is not
  // recognised (no Recognized flag, an empty profile, target 0, its handles
  // closed) and nothing was written to it.
  bool bSilent = false;
};

// Runs the HID path for host's DeviceTarget (one of the six HID models) on
// host.HidDevice(), which stays open: the name, versions and address, the
// write-back of pSaved (when not null and of the same model), the settings
// read-back, then recognised flag, USB status, HID variants, sub-pages and
// the end of the busy state. The identification result is RR_RECOGNIZED
// whatever the device answers, unless a read of its identity got no answer
// (bSilent).
HidIdentificationNotes RunHidIdentification(IRecognitionHost& host, HidIdentificationBuffers& buffers,
                                            ProfileWorkValues& work, const CDeviceProfile* pSaved);
