#include "restore/BackupList.h"

#include <algorithm>

#include "device/DeviceProfile.h"
#include "firmware/FirmwareIndex.h"
#include "firmware/FirmwareJob.h"
#include "text/TextUtil.h"

namespace {

int IndexOfLanguage(const std::vector<BackupVariant>& variants, std::string_view language) {
  const auto it = std::find_if(variants.begin(), variants.end(),
                               [&](const BackupVariant& v) { return EqualNoCaseAscii(v.language, language); });
  return it == variants.end() ? -1 : int(it - variants.begin());
}

// Selects variant nIndex as the file to download.
void Select(BackupListResult& result, int nIndex) {
  result.nSelected = nIndex;
  result.serverFile = result.variants[std::size_t(nIndex)].file;
}

}  // namespace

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
  bool bRun = false;  // a run of variants of the archived version has begun

  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == '\n') {  // an empty line
      ++pos;
      continue;
    }
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const ServerListLine line = SplitServerListLine(std::string_view(text).substr(pos, end - pos));
    pos = end + 1;
    const bool bModel = !model.empty() && line.fields[0] == model;

    if (line.nSeparators == 2) {
      if (bRun) break;
      if (!bModel || !IsSafeServerFileName(line.fields[2])) continue;
      std::array<int, 4> version{};
      ReadServerListVersion(line.fields[1], bFour, version);
      if (!isArchivedVersion(version)) continue;
      result.bFound = true;
      result.version = version;
      result.serverFile = std::string(line.fields[2]);
      break;
    }
    if (line.nSeparators != 3) {
      if (bRun) break;
      continue;
    }

    std::array<int, 4> version{};
    ReadServerListVersion(line.fields[1], bFour, version);
    if (!bModel || !isArchivedVersion(version)) {
      if (bRun) break;
      continue;
    }
    const std::string_view language = line.fields[2];
    const std::string_view file = line.fields[3];
    if (!IsSafeServerFileName(file) || IndexOfLanguage(result.variants, language) >= 0) continue;
    result.variants.push_back({std::string(file), std::string(language)});
    const int nIndex = int(result.variants.size()) - 1;
    if (!bRun) {
      bRun = true;
      result.bFound = true;
      result.version = version;
      Select(result, nIndex);
    } else if (EqualNoCaseAscii(language, query.firmwareLanguage)) {
      Select(result, nIndex);
    }
  }

  // The variant in the UI language, when asked for and listed.
  const int nApply = query.applyLanguage.empty() ? -1 : IndexOfLanguage(result.variants, query.applyLanguage);
  if (nApply >= 0) Select(result, nApply);
  return result;
}

void ApplyBackupList(const BackupListResult& result, CFirmwareJob& job) {
  for (std::size_t i = 0; i < 4; ++i) job.m_nVersion[i] = result.version[i];
  job.SetServerFile(result.serverFile);
  for (const BackupVariant& v : result.variants) job.AddPair(v.file, v.language);
  job.m_bShowSettingsList = result.bFound ? 1 : 0;
  job.m_bFinished = result.bFound ? 1 : 0;
}
