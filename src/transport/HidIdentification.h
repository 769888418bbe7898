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
// A read that fails does not stop the identification: the profile takes the
// model's fallback values and the failure is recorded (HidIdentificationNotes
// and the profile's m_nUnreadSettings), so that the status line can say so.
// A device that replies to neither its name nor its version request does not
// answer at all: the identification stops there (bSilent).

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
  // The device replied to none of the name and version requests: it is not
  // recognised (no Recognized flag, an empty profile, target 0, its
  // handles closed).
  bool bSilent = false;
};

// Runs the HID path for host's DeviceTarget (one of the six HID models) on
// host.HidDevice(), which stays open: the name, versions, the write-back of
// pSaved (when not null and of the same model), the address, the settings
// read-back, then recognised flag, USB status, HID variants, sub-pages and
// the end of the busy state. The identification result is RR_RECOGNIZED
// whatever the device answers, unless it does not answer at all (bSilent).
HidIdentificationNotes RunHidIdentification(IRecognitionHost& host, HidIdentificationBuffers& buffers,
                                            ProfileWorkValues& work, const CDeviceProfile* pSaved);
