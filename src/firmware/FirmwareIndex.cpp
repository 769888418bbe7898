/*
 * Reads one model's version, download file and voice-prompt variants out of the server's
 * colon-separated list. IndexText first brings the bytes to UTF-8, ServerListReader cuts and
 * splits the lines, and ParseFirmwareIndex walks them once, keeping the model's first matching
 * group. The split fields are views into that text, so it has to stay alive during the scan; what
 * the result keeps is copied. ApplyFirmwareIndex hands the result to a job, while JudgeServerList
 * combines its state with how the download ended.
 */
#include "firmware/FirmwareIndex.h"

#include "device/Version.h"
#include "firmware/FirmwareJob.h"
#include "text/TextUtil.h"

namespace {

// The index as UTF-8: kept when it is UTF-8 already, otherwise read as 8-bit
// text. A NUL ends the text.
std::string IndexText(std::string_view raw) {
  const std::size_t nul = raw.find('\0');
  if (nul != std::string_view::npos) raw = raw.substr(0, nul);
  if (IsValidUtf8(raw)) return std::string(raw);
  return Windows1252ToUtf8(raw);
}

using IndexLine = ServerListLine;

// "M:v1.2:English:a:b.bin" gives M, v1.2, English and a:b.bin, as splitting stops after three
// separators. "M::x" stops at the second colon, which starts the remainder, and gives one
// separator with the fields M and :x.
IndexLine ClassifyLine(std::string_view line) {
  IndexLine out;
  std::string_view rest = line;
  while (out.nSeparators < 3) {
    const std::size_t at = rest.find(':');
    if (at == std::string_view::npos || at == 0) break;
    out.fields[out.nSeparators] = TrimBlanks(rest.substr(0, at));
    rest = rest.substr(at + 1);
    ++out.nSeparators;
  }
  out.fields[out.nSeparators] = TrimBlanks(rest);
  return out;
}

// Reads the version field (its first character dropped) into version.
void ReadVersion(std::string_view field, bool bFourNumbers, std::array<int, 4>& version) {
  // substr(1) would throw on an empty field, hence the test.
  const std::string_view numbers = field.empty() ? field : field.substr(1);
  if (bFourNumbers) {
    int a = 0, b = 0, c = 0, d = 0;
    ParseVersion4(numbers, &a, &b, &c, &d);
    version[2] = a;
    version[3] = b;
    version[0] = c;
    version[1] = d;
  } else {
    int nMajor = 0, nMinor = 0;
    ParseVersion(numbers, &nMajor, &nMinor);
    version[0] = nMajor;
    version[1] = nMinor;
  }
}

int IndexOfLanguage(const std::vector<FirmwareIndexVariant>& variants, std::string_view language) {
  for (std::size_t i = 0; i < variants.size(); ++i) {
    if (EqualNoCaseAscii(variants[i].language, language)) return int(i);
  }
  return -1;
}

// A version field as the server writes it: "v" (either case) and two to four
// numbers separated by dots, nothing else.
bool IsVersionField(std::string_view field) {
  if (field.size() < 2 || (field[0] != 'v' && field[0] != 'V')) return false;
  int nNumbers = 0;
  std::size_t i = 1;
  while (true) {
    const std::size_t start = i;
    while (i < field.size() && field[i] >= '0' && field[i] <= '9') ++i;
    // A number is missing here, as after the trailing dot of "v1."; plain "v1" gets through the
    // loop and fails the count below.
    if (i == start) return false;
    ++nNumbers;
    if (i == field.size()) break;
    if (field[i] != '.') return false;
    ++i;
  }
  return nNumbers >= 2 && nNumbers <= 4;
}

}  // namespace

FirmwareIndexResult ParseFirmwareIndex(std::string_view raw, const FirmwareIndexQuery& query) {
  FirmwareIndexResult result;
  const std::string text = IndexText(raw);
  const std::string_view model = query.modelName;
  bool bSingleMatch = false;
  bool bVariantMatch = false;
  bool bEnded = false;  // the model's lines are read; the rest only tells whether this is a list
  bool bList = false;

  ServerListReader reader(text);
  IndexLine line;
  while (reader.Next(line)) {
    bList = bList || IsFirmwareLine(line);
    // Once the model's group is over, reading goes on only until some well-formed firmware line
    // has been seen.
    if (bEnded) {
      if (bList) break;
      continue;
    }
    // Without the empty test, an empty model name would match a line whose first field is blank.
    const bool bExpected = !model.empty() && line.fields[0] == model;

    if (line.nSeparators == 0) {
      if (bSingleMatch || bVariantMatch) bEnded = true;
    } else if (line.nSeparators == 1) {
      if (bSingleMatch || bVariantMatch) {
        // A line naming another model leaves the number alone, but either kind ends the group.
        if (bExpected) result.version[3] = LeadingInt(line.fields[1]);
        bEnded = true;
      }
    } else if (line.nSeparators == 2) {
      if (bSingleMatch || bVariantMatch) {
        bEnded = true;
        continue;
      }
      // A line with an unusable file name is passed over without ending the scan, so a later line
      // of the model can still match.
      if (!bExpected || !IsSafeServerFileName(line.fields[2])) continue;
      bSingleMatch = true;
      ReadVersion(line.fields[1], query.bFourNumberVersion, result.version);
      result.serverFile = std::string(line.fields[2]);
    } else {
      if (bSingleMatch) {
        bEnded = true;
        continue;
      }
      if (!bExpected) {
        if (bVariantMatch) bEnded = true;
        continue;
      }
      const int nIndex = AddServerListVariant(result, line);
      if (nIndex < 0) continue;
      // The first accepted variant supplies the version and the default file; later ones can only
      // move the selection. With English, German, French and firmwareLanguage "german", index 0 is
      // selected first, then 1, and French leaves it there.
      if (!bVariantMatch) {
        bVariantMatch = true;
        ReadVersion(line.fields[1], query.bFourNumberVersion, result.version);
        SelectVariant(result, nIndex);
      } else if (EqualNoCaseAscii(line.fields[2], query.firmwareLanguage)) {
        SelectVariant(result, nIndex);
      }
    }
  }

  // This runs after the loop so that applyLanguage overrides both the default and
  // firmwareLanguage.
  SelectVariantOfLanguage(result, query.applyLanguage);
  // The model's firmware read from a line makes the answer a list, whatever
  // else it holds.
  result.state = result.HasVersion() ? ServerListState::kWithModel
                 : bList            ? ServerListState::kWithoutModel
                                    : ServerListState::kNotAList;
  return result;
}

bool IsFirmwareLine(const ServerListLine& line) {
  if (line.nSeparators < 2 || line.fields[0].empty() || !IsVersionField(line.fields[1])) return false;
  if (line.nSeparators == 3 && line.fields[2].empty()) return false;
  return !line.fields[line.nSeparators].empty();
}

int AddServerListVariant(FirmwareIndexResult& result, const ServerListLine& line) {
  const std::string_view language = line.fields[2];
  const std::string_view file = line.fields[3];
  // The first variant of a language wins; a repeat is dropped even if it names another file.
  if (!IsSafeServerFileName(file) || IndexOfLanguage(result.variants, language) >= 0) return -1;
  result.variants.push_back({std::string(file), std::string(language)});
  return int(result.variants.size()) - 1;
}

void SelectVariant(FirmwareIndexResult& result, int nIndex) {
  // A language that is not listed arrives here as -1 and leaves the earlier selection standing.
  if (nIndex < 0 || std::size_t(nIndex) >= result.variants.size()) return;
  result.nSelected = nIndex;
  result.serverFile = result.variants[std::size_t(nIndex)].file;
}

void SelectVariantOfLanguage(FirmwareIndexResult& result, std::string_view language) {
  if (!language.empty()) SelectVariant(result, IndexOfLanguage(result.variants, language));
}

ServerListOutcome JudgeServerList(const ListDownloadResult& download, ServerListState state) {
  ServerListOutcome out;
  out.nHttpStatus = download.nHttpStatus;
  switch (download.outcome) {
    // Only a completed download lets the state decide; the other outcomes return before the second
    // switch.
    case DownloadOutcome::kDone: break;
    case DownloadOutcome::kNotOnServer: out.answer = ServerListAnswer::kNotOnServer; return out;
    case DownloadOutcome::kRefused: out.answer = ServerListAnswer::kRefused; return out;
    case DownloadOutcome::kEmpty: out.answer = ServerListAnswer::kEmpty; return out;
    case DownloadOutcome::kNotTheFile: out.answer = ServerListAnswer::kNotAList; return out;
    case DownloadOutcome::kBrokenOff: out.answer = ServerListAnswer::kBrokenOff; return out;
    case DownloadOutcome::kTooLarge: out.answer = ServerListAnswer::kTooLarge; return out;
    case DownloadOutcome::kNoConnection:
    case DownloadOutcome::kCancelled:
    case DownloadOutcome::kCannotWrite: out.answer = ServerListAnswer::kNoConnection; return out;
  }
  switch (state) {
    case ServerListState::kNotAList: out.answer = ServerListAnswer::kNotAList; break;
    case ServerListState::kWithoutModel: out.answer = ServerListAnswer::kWithoutModel; break;
    case ServerListState::kWithModel: out.answer = ServerListAnswer::kWithModel; break;
  }
  return out;
}

void ApplyFirmwareIndex(const FirmwareIndexResult& result, CFirmwareJob& job) {
  for (int i = 0; i < 4; ++i) job.m_nVersion[std::size_t(i)] = result.version[std::size_t(i)];
  job.SetServerFile(result.serverFile);
  // Pairs are appended, so pair i matches variant i only if the job held none before;
  // CFirmwareJob::Reset empties them.
  for (const FirmwareIndexVariant& v : result.variants) job.AddPair(v.file, v.language);
}

std::string ServerFileUrl(std::string_view serverBase, std::string_view file) {
  return std::string(serverBase) + PercentEncode(file);
}

std::string ServerListText(std::string_view raw) { return IndexText(raw); }

bool ServerListReader::Next(ServerListLine& line) {
  while (m_nPos < m_text.size() && m_text[m_nPos] == '\n') ++m_nPos;  // empty lines
  if (m_nPos >= m_text.size()) return false;
  std::size_t end = m_text.find('\n', m_nPos);
  if (end == std::string_view::npos) end = m_text.size();
  line = ClassifyLine(m_text.substr(m_nPos, end - m_nPos));
  // Without a final line feed this leaves the position one past the text's size, which is why the
  // end test above uses >= and not equality.
  m_nPos = end + 1;
  return true;
}

void ReadServerListVersion(std::string_view field, bool bFourNumbers, std::array<int, 4>& version) {
  ReadVersion(field, bFourNumbers, version);
}
