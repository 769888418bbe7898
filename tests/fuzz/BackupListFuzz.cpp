// The server's list of backed-up firmware ("Revisions") as the restore page
// reads it against an archived firmware version.
#include "device/DeviceProfile.h"
#include "firmware/FirmwareJob.h"
#include "fuzz/FuzzInput.h"
#include "restore/BackupList.h"
#include "text/TextUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  static const char* const kModels[] = {"Quessa", "Korvan", "QVL_KorvanT", ""};
  BackupListQuery query;
  query.modelName = kModels[in.Pick(std::size(kModels))];
  const std::uint8_t flags = in.Byte();
  query.bFourNumberVersion = (flags & 1) != 0;
  query.firmwareLanguage = (flags & 2) != 0 ? "French" : "English";
  if ((flags & 4) != 0) query.applyLanguage = "German";
  CDeviceProfile archived;
  archived.m_nVersionMajor = in.Byte();
  archived.m_nVersionMinor = in.Byte();
  archived.m_nSecondaryVersionType = in.Byte() % 4;
  archived.m_nSecondaryVersion = in.Byte();

  const BackupListResult result = ScanBackupList(in.Rest(), query, archived);
  fuzz::Require(result.nSelected >= -1 && result.nSelected < static_cast<int>(result.variants.size()),
                "the selection lies outside the variants");
  fuzz::Require(result.serverFile.empty() || IsSafeServerFileName(result.serverFile),
                "a file name that is no plain name is offered");
  for (const FirmwareIndexVariant& v : result.variants) {
    fuzz::Require(IsSafeServerFileName(v.file), "a variant names no plain file");
  }
  CFirmwareJob job;
  ApplyBackupList(result, job);
  return 0;
}
