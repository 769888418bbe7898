#pragma once
// The download of a backup firmware from the update server into the data
// folder, where the firmware update then takes it from. It runs on a thread
// of its own; everything it needs is passed in, and its result is one code.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/WebDownload.h"

enum BackupDownloadResult : int {
  BDR_OK = 0,              // the package was downloaded (more than 0 bytes)
  BDR_CANNOTOPENFILE = 1,  // the package file could not be created or written
  BDR_NOCONNECTION = 2,    // any other failure: no answer, an error, an empty or cut body
  BDR_NOTONSERVER = 3,     // the server answered that it has no such file (404, 410)
};

// The file a backup of a model is downloaded to: "<compact name>.img" in the
// data folder (created when missing). Empty when the name is not a plain
// file name or the data folder cannot be made.
std::filesystem::path BackupPackagePath(std::string_view compactName);

// Downloads url into file (replaced only by a complete download).
// pProgress: progress, and a cancel from another thread (may be null).
BackupDownloadResult DownloadBackup(const std::string& url, const std::filesystem::path& file,
                                    DownloadProgress* pProgress = nullptr);
