#include "restore/BackupDownload.h"

#include "firmware/FirmwareIndex.h"
#include "platform/DataFolder.h"

std::filesystem::path BackupPackagePath(std::string_view compactName) {
  const std::string name = std::string(compactName) + ".img";
  if (compactName.empty() || !IsSafeServerFileName(name)) return {};
  const std::filesystem::path folder = platform::EnsureDataFolder();
  if (folder.empty()) return {};
  return folder / name;
}

BackupDownloadResult DownloadBackup(const std::string& url, const std::filesystem::path& file,
                                    DownloadProgress* pProgress) {
  if (file.empty()) return BDR_CANNOTOPENFILE;
  // An empty answer is no backup: the file already there stays as it was.
  platform::WebResult detail;
  const std::int64_t n = DownloadNonEmptyFile(url, file, pProgress, &detail);
  if (n > 0) return BDR_OK;
  if (n == kDownloadFileFailed) return BDR_CANNOTOPENFILE;
  return n == kDownloadFailed && detail.NotOnServer() ? BDR_NOTONSERVER : BDR_NOCONNECTION;
}
