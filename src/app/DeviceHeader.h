#pragma once
// The device header of the main window, decided without widgets: which
// picture the recognised model shows, and the two header lines (device name
// and firmware version, or the header words when there is nothing to name).

#include <string>

class CDeviceProfile;

// Picture ids of the header and of the message box.
enum PictureId : int {
  PICTURE_NO_DEVICE = 176,  // no device, or a device in firmware-management mode
  PICTURE_WARNING = 184,    // warning message box
  PICTURE_LOGO = 186,       // the application's mark; models without a picture
};

// What a picture shows; the window draws one placeholder per family.
enum class PictureFamily { NoDevice, Logo, Warning, Headset, Camera };

PictureFamily FamilyOfPicture(int nPictureId);

// The model 0x4210 exists in hardware revisions with different housings.
constexpr int kRevisionedModel = 0x4210;

// The picture of a model code; nHardwareRevision is used for the model 0x4210
// only (the revision its device reported at identification).
int GetModelPictureId(int nModel, int nHardwareRevision);

// Models whose header shows the version record 01 instead of the main version.
bool IsVersion01Model(int nModel);
// Models with two chips whose header adds record 02 when it differs from 01.
bool IsTwoChipModel(int nModel);

// One firmware version in the profile's layout.
struct VersionRecord {
  int nMajor = 0;
  int nMinor = 0;
  int nType = 0;    // 0 none, 1 release candidate, 2 numbered update
  int nNumber = 0;
};

// What the header is decided from.
struct HeaderState {
  bool bRecognized = false;
  int nUsbStatus = 0;
  int nModel = 0;  // model code of the device profile
  std::string strDeviceName;
  bool bVersionUnread = false;  // the device did not report its version
  VersionRecord main;
  VersionRecord record01;
  VersionRecord record02;
  // The device gave no such record (a chip's store keeps none): the header
  // shows the main version in place of record 01, and no second version.
  bool bRecord01Unread = false;
  bool bRecord02Unread = false;
  int nHardwareRevision = 0;  // model 0x4210 only
};

// The header state of a recognised device's profile (bRecognized, the USB
// status and the hardware revision are the caller's).
HeaderState HeaderStateOfProfile(const CDeviceProfile& profile);

struct HeaderView {
  // Which words the two lines show: the two parts of "No device recognized",
  // the two parts of the firmware-management title, or the device's own.
  enum class Lines { NoDevice, FirmwareManagement, Device };
  Lines lines = Lines::NoDevice;
  int nPictureId = PICTURE_NO_DEVICE;
  std::string strTitle;    // Lines::Device: the device name line
  std::string strVersion;  // Lines::Device: the version line, unless ...
  bool bVersionUnread = false;  // ... it says that the version could not be read
};

HeaderView DecideDeviceHeader(const HeaderState& state);

// Line 1 of a device: a name holding a "." and a space loses everything from
// its last space on ("Bike Set 2.1" -> "Bike Set").
std::string HeaderDeviceName(const std::string& strName, int nModel);

// "v1.2", "v1.2rc", "v1.2rc3", "v1.2.5" by the secondary version type; a
// numbered update shows its number only when it is not 0, unless
// bAlwaysThirdNumber.
std::string FormatVersionText(const VersionRecord& version, bool bAlwaysThirdNumber = false);
