// The server's list of backed-up firmware ("Revisions") as the restore page
// reads it against an archived firmware version.
#include "device/DeviceProfile.h"
#include "firmware/FirmwareJob.h"
#include "fuzz/ServerListFuzz.h"
#include "restore/BackupList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const BackupListQuery query = fuzz::ServerListQuery(in);
  CDeviceProfile archived;
  archived.m_nVersionMajor = in.Byte();
  archived.m_nVersionMinor = in.Byte();
  archived.m_nSecondaryVersionType = in.Byte() % 4;
  archived.m_nSecondaryVersion = in.Byte();

  const BackupListResult result = ScanBackupList(in.Rest(), query, archived);
  fuzz::CheckServerListOffer(result);
  fuzz::Require(result.Found() == !result.serverFile.empty(), "a backup is told without its file");
  CFirmwareJob job;
  ApplyBackupList(result, job);
  return 0;
}
