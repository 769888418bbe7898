#pragma once
// The download of a backup firmware from the update server into the data
// folder, where the firmware update then takes it from. It runs on a thread
// of its own; everything it needs is passed in, and it ends as every download
// of a file does (DownloadOutcome).

#include <filesystem>
#include <string>
#include <string_view>

#include "firmware/FirmwareDownloadCheck.h"
#include "platform/WebDownload.h"

// The file a backup of a model is downloaded to: "<compact name>.img" in the
// data folder (created when missing). Empty when the name is not a plain
// file name or the data folder cannot be made.
std::filesystem::path BackupPackagePath(std::string_view compactName);

// Downloads url into file, replaced only by a complete download that is
// firmware for the query's model (IsFirmwareFileFor): a page or a package cut
// short leaves the backup already there as it was (a backup the server no
// longer lists may exist only there). An empty file path is kCannotWrite, and
// nothing is asked for. pProgress: progress, and a cancel from another thread
// (may be null).
FileDownloadResult DownloadBackup(const std::string& url, const std::filesystem::path& file,
                                  const FirmwareFileQuery& query, DownloadProgress* pProgress = nullptr);
