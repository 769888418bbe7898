#pragma once
// The check of a downloaded firmware file (the update page's package, the
// restore page's backup) before it takes the place of the file it was
// downloaded to: it must be the firmware the model takes, by its content.
// A package passes the same check that UPDATE and RESTORE run on it (the
// package reader beside the model's path in the path table, with its model
// rule, bounds and digests), read once and written nowhere; a model that
// takes a BlueCore DFU file gets the checks UPDATE makes of a DFU file before
// the device is touched: its suffix and CRC (as the engine sends it) and its
// model tag, told without the device.

#include <filesystem>
#include <functional>

#include "platform/WebDownload.h"

struct FirmwareFileQuery {
  int nDeviceTarget = 0;  // the main window's target model
  int nProfileModel = 0;  // the recognised device's model (DFU file check)
};

// Whether file holds firmware for the query's model. Reads the file only.
// cancelled, when given, is asked as a package is read, once per chunk:
// once it says true the check ends at once, refusing the file. (A DFU file
// is read whole at once: it is at most 16 MiB.)
bool IsFirmwareFileFor(const std::filesystem::path& file, const FirmwareFileQuery& query,
                       const std::function<bool()>& cancelled = {});

// The check of a firmware download for the query's model, as the download
// asks it (IsFirmwareFileFor).
DownloadBodyCheck FirmwareBodyCheck(const FirmwareFileQuery& query);
