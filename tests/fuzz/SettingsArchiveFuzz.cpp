// Settings archives as the restore reads them, from bytes and from a file.
// What the writer writes reads back as the profile it was written from.
#include <stdlib.h>

#include <ctime>

#include "device/DeviceProfile.h"
#include "firmware/SettingsArchive.h"
#include "fuzz/FuzzInput.h"
#include "transport/ModelNames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::ScratchFile file("Korvan.ovmgrarch");
  // Archive dates are local time: one zone for every run.
  static const bool bZone = [] {
    setenv("TZ", "UTC", 1);
    tzset();
    return true;
  }();
  (void)bZone;
  fuzz::Input in(data, size);
  static const int kTargets[] = {0x4D10, 0x4D35, 0x5060, 0x3020, 0x6010, 0x3340};
  const int nTarget = kTargets[in.Pick(std::size(kTargets))];
  const std::string_view bytes = in.Rest();
  auto compactName = [](int nModel) { return GetModelName(nModel, 1); };

  const SettingsArchiveContent read = DecodeSettingsArchive(bytes);
  CheckArchiveAcceptance(read.profile, nTarget, compactName);
  file.Write(bytes);
  LoadSettingsArchive(file.Path(), nTarget, compactName);

  // Written and read again: once the writer has made its text of a profile
  // (it drops what a line cannot hold), that text reads back as the same
  // profile.
  const CDeviceProfile written = DecodeSettingsArchive(EncodeSettingsArchive(read.profile)).profile;
  const CDeviceProfile again = DecodeSettingsArchive(EncodeSettingsArchive(written)).profile;
  fuzz::Require(again == written, "an archive the writer made reads back as another profile");
  return 0;
}
