/*
 * Maps a compact model name to an image path in the data folder and fetches a backup there through
 * DownloadServerFile, which gets a body check built from the model query.
 */
#include "restore/BackupDownload.h"

#include "firmware/FirmwareIndex.h"
#include "platform/DataFolder.h"

std::filesystem::path BackupPackagePath(std::string_view compactName) {
  const std::string name = std::string(compactName) + ".img";
  // Tested before EnsureDataFolder, so a refused name creates no folder; an empty one would
  // otherwise become ".img".
  if (compactName.empty() || !IsSafeServerFileName(name)) return {};
  const platform::FolderHandle folder = platform::EnsureDataFolder();
  if (folder.empty()) return {};
  return folder.path() / name;
}

FileDownloadResult DownloadBackup(const std::string& url, const std::filesystem::path& file,
                                  const FirmwareFileQuery& query, DownloadProgress* pProgress) {
  if (file.empty()) {
    FileDownloadResult result;
    result.outcome = DownloadOutcome::kCannotWrite;
    result.message = "no file to download the backup to";
    return result;
  }
  return DownloadServerFile(url, file, FirmwareBodyCheck(query), pProgress);
}
