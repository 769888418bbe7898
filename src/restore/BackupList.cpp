/*
 * Reads the server's list once, line by line, and hands the outcome to the restore job. A matching
 * single line ends the scan, while matching variant lines form a run that gathers files until
 * another line breaks it. Three flags carry this progress and settle the final state.
 */
#include "restore/BackupList.h"

#include "device/DeviceProfile.h"
#include "firmware/FirmwareJob.h"
#include "text/TextUtil.h"

BackupListResult ScanBackupList(std::string_view raw, const BackupListQuery& query, const CDeviceProfile& archived) {
  BackupListResult result;
  const std::string text = ServerListText(raw);
  const std::string_view model = query.modelName;
  const bool bFour = query.bFourNumberVersion;
  // A version of the list equals the archived firmware's.
  auto isArchivedVersion = [&](const std::array<int, 4>& v) {
    return bFour ? archived.CompareFullVersion(v[0], v[1], v[2], v[3]) == 0
                 : archived.CompareVersion(v[0], v[1]) == 0;
  };
  bool bRun = false;    // a run of variants of the archived version has begun
  bool bFound = false;  // the backup was read: the scan ends with its run
  bool bList = false;   // a line of a firmware list was seen (told when nothing is found)

  ServerListReader reader(text);
  ServerListLine line;
  while (reader.Next(line)) {
    bList = bList || IsFirmwareLine(line);
    const bool bModel = !model.empty() && line.fields[0] == model;
    if (line.nSeparators < 2) {
      if (bRun) break;
      continue;
    }
    // Ends the run even if this line matches, so a result does not mix variants with a single
    // file.
    if (line.nSeparators == 2 && bRun) break;
    std::array<int, 4> version{};
    ReadServerListVersion(line.fields[1], bFour, version);
    const bool bMatch = bModel && isArchivedVersion(version);

    if (line.nSeparators == 2) {
      // A refused file name does not end the search; a later matching line can still serve.
      if (!bMatch || !IsSafeServerFileName(line.fields[2])) continue;
      bFound = true;
      result.version = version;
      result.serverFile = std::string(line.fields[2]);
      break;
    }
    if (!bMatch) {
      if (bRun) break;
      continue;
    }
    const int nIndex = AddServerListVariant(result, line);
    // A variant that was not added neither starts nor ends the run; the first one added sets the
    // version and the initial selection.
    if (nIndex < 0) continue;
    if (!bRun) {
      bRun = true;
      bFound = true;
      result.version = version;
      SelectVariant(result, nIndex);
    } else if (EqualNoCaseAscii(line.fields[2], query.firmwareLanguage)) {
      SelectVariant(result, nIndex);
    }
  }

  // Runs last, so it can choose among all variants gathered.
  SelectVariantOfLanguage(result, query.applyLanguage);
  result.state = bFound ? ServerListState::kWithModel
                 : bList ? ServerListState::kWithoutModel
                         : ServerListState::kNotAList;
  return result;
}

void ApplyBackupList(const BackupListResult& result, CFirmwareJob& job) {
  ApplyFirmwareIndex(result, job);
  job.m_bShowSettingsList = result.Found() ? 1 : 0;
  job.m_bFinished = result.Found() ? 1 : 0;
}
