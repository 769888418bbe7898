// The program's settings file, from text and from a file: the file reader
// reads a file as the text parser reads its text; the file the program
// writes of what it read gives the same settings and keeps every line it
// does not use, and written again it does not change; the program's write
// of its own values over the file writes those set in this run, keeps the
// lines of the file's others as they stand and every other line, adds no
// key the file lacks that nothing set, and is judged to have left the file
// holding them (reached by its path or through the folder kept); what a write
// killed in its middle left beside the file changes the file only to finish
// a write in place that the file shows cut short; also where the input's
// lines fall on both sides of a bound (below).
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/SettingsFile.h"
#include "platform/EditedFile.h"
#include "fuzz/FuzzInput.h"

namespace {

// The lines of text without their ends, empty ones left out.
std::vector<std::string> LinesOf(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    if (end > 0) lines.emplace_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

// The text as it is read: zero bytes at its end (what a write in place cut
// short leaves at the file's end, kept by an edit since) are no part of
// its last line.
std::string WithoutCutZeros(std::string_view text) {
  const std::size_t nLast = text.find_last_not_of('\0');
  return std::string(text.substr(0, nLast == std::string_view::npos ? 0 : nLast + 1));
}

// A line of zero bytes and nothing else, which is no line.
bool IsZeroLine(const std::string& line) { return line.find_first_not_of('\0') == std::string::npos; }

// The lines of settings the program does not use, in their order: those
// kept one by one and those of the rest.
std::vector<std::string> KeptLines(const ManagerSettings& settings) {
  std::vector<std::string> lines = settings.keptLines;
  for (std::string& line : LinesOf(settings.keptRest)) lines.push_back(std::move(line));
  return lines;
}

// The lines of text that are not a setting by themselves: every one the
// program must keep, wherever it stands.
std::vector<std::string> UnusedLines(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string> unused;
  for (std::string& line : LinesOf(WithoutCutZeros(text))) {
    if (IsZeroLine(line)) continue;
    if (line.starts_with('#') || line.size() > kMaxSettingsLineLength) {
      unused.push_back(std::move(line));
      continue;
    }
    // Not at the start (a mark in it is no mark), nor last (zero bytes at
    // its end are its own): a note after it, kept too.
    ManagerSettings alone;
    ParseSettingsText("\n" + line + "\n# end\n", alone);
    if (KeptLines(alone).size() > 1) unused.push_back(std::move(line));
  }
  return unused;
}

// What a write of after in place over before leaves when it is cut after
// its k-th byte: the file made one byte longer than the longer of the two
// (zero bytes past before's end), after's first k bytes over it.
std::string CutAt(const std::string& before, const std::string& after, std::size_t k) {
  std::string made = before;
  made.resize(std::max(before.size(), after.size()) + 1, '\0');
  return made.replace(0, k, after, 0, k);
}

// now is what such a write leaves for some k: as long, after's up to some
// byte (the common beginning of now and after) and what the file was made
// to hold from some byte on (the common end of now and that), the first
// reaching the second.
bool IsCutWrite(const std::string& now, const std::string& before, const std::string& after) {
  const std::string made = CutAt(before, after, 0);
  if (now.size() != made.size()) return false;
  std::size_t nBegin = 0;
  while (nBegin < after.size() && now[nBegin] == after[nBegin]) ++nBegin;
  std::size_t nEnd = now.size();
  while (nEnd > 0 && now[nEnd - 1] == made[nEnd - 1]) --nEnd;
  return nEnd <= nBegin;
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Which of the program's own keys the text holds with a value it takes,
// told apart without the parser's own account: the text read over two
// settings that differ in every own value gives one value for a key it
// holds, and the two for a key it lacks.
struct Held {
  bool bLanguage, bApply, bTarget, bFirmwareLanguage, bPath;
};
Held KeysHeld(const std::string& text) {
  ManagerSettings a, b;
  a.nLanguage = 3;
  b.nLanguage = 4;
  a.bApplyToFirmwareLanguage = 0;
  b.bApplyToFirmwareLanguage = 1;
  a.nDeviceTarget = 1;
  b.nDeviceTarget = 2;
  a.strFirmwareLanguage = a.strCurrentPath = "a";
  b.strFirmwareLanguage = b.strCurrentPath = "b";
  const std::string bytes = text.substr(0, std::min(text.size(), kMaxSettingsFileSize));
  ParseSettingsText(bytes, a);
  ParseSettingsText(bytes, b);
  return {a.nLanguage == b.nLanguage, a.bApplyToFirmwareLanguage == b.bApplyToFirmwareLanguage,
          a.nDeviceTarget == b.nDeviceTarget, a.strFirmwareLanguage == b.strFirmwareLanguage,
          a.strCurrentPath == b.strCurrentPath};
}

void RequireSameValues(const ManagerSettings& a, const ManagerSettings& b, const char* what) {
  fuzz::Require(a.nLanguage == b.nLanguage && a.bApplyToFirmwareLanguage == b.bApplyToFirmwareLanguage &&
                    a.nDeviceTarget == b.nDeviceTarget && a.strFirmwareLanguage == b.strFirmwareLanguage &&
                    a.strCurrentPath == b.strCurrentPath && a.nUsbVendorId == b.nUsbVendorId &&
                    a.strServerBase == b.strServerBase && a.bEnableChipWrites == b.bEnableChipWrites,
                what);
}

void Check(const fuzz::ScratchFile& file, const std::string& text) {
  ManagerSettings parsed;
  ParseSettingsText(text, parsed);
  file.Write(text);
  ManagerSettings read;
  fuzz::Require(ReadSettingsFile(file.Path(), read), "the file cannot be read");
  RequireSameValues(read, parsed, "the file is read otherwise than its text");
  // The start reads it as every other reader does.
  ManagerSettings started;
  fuzz::Require(ReadSavedSettingsFile(file.Path(), started), "the file cannot be read at the start");
  RequireSameValues(started, parsed, "the start reads the file otherwise than its text");
  fuzz::Require(read.keptLines == parsed.keptLines && read.keptRest == parsed.keptRest,
                "the file keeps other lines than its text");
  fuzz::Require(KeptLines(read) == UnusedLines(text), "a line the program does not use is lost");

  // Every line end ends a line: no value and no kept line holds one, so all
  // of them are written back as they were read.
  ManagerSettings again;
  ParseSettingsText(FormatSettingsText(parsed), again);
  RequireSameValues(again, parsed, "a setting changes when written");

  fuzz::Require(WriteSettingsFile(file.Path(), read), "the file cannot be written");
  ManagerSettings reread;
  fuzz::Require(ReadSettingsFile(file.Path(), reread), "the file written cannot be read");
  RequireSameValues(reread, read, "a setting changes when the file is written");
  fuzz::Require(KeptLines(reread) == KeptLines(read), "a line is lost when the file is written");
  fuzz::Require(FormatSettingsText(reread) == FormatSettingsText(read), "the file changes when written again");

  // The program's own write over the text again: of its own values,
  // those set in this run (some of them, by the input) take the program's;
  // the others stay as the file has them (a key it lacks stays out, the
  // line of one it holds stays as it stands), and so do every other line
  // and the optional keys.
  ManagerSettings own;
  own.nLanguage = (read.nLanguage + 1) % 13;
  own.bApplyToFirmwareLanguage = read.bApplyToFirmwareLanguage ? 0 : 1;
  own.nDeviceTarget = read.nDeviceTarget + 1;
  own.strFirmwareLanguage = "German";
  own.strCurrentPath = "/srv/x/";
  own.nSetInThisRun = static_cast<unsigned>(text.size() * 7 % 32);
  file.Write(text);
  const Held held = KeysHeld(text);
  ManagerSettings written;
  // Nothing else writes the file here: a text that looks half saved is
  // taken once it has held still a moment, not an editor's pause.
  platform::ReplaceOptions options;
  options.halfSavedQuiet = std::chrono::milliseconds(1);
  // Reached as the program's writer reaches it, through the folder it
  // keeps (the file looked up once and opened through that look-up), or by
  // its path.
  if (text.size() % 2 == 0) options.folder = platform::KeptFolder(file.Path());
  if (WideTextEncoding(text) != nullptr) {
    // Never rewritten: kept as it is, the values set refused unless it
    // holds them already (as the defaults it reads as).
    const bool bHolds = SettingsFileHolds(file.Path(), own, {}, options.folder);
    fuzz::Require(UpdateSettingsFile(file.Path(), own, &written, options) == bHolds,
                  "a UTF-16 or UTF-32 file is taken for the values it lacks");
    fuzz::Require(ReadAll(file.Path()) == text, "a UTF-16 or UTF-32 file is rewritten");
    return;
  }
  fuzz::Require(UpdateSettingsFile(file.Path(), own, &written, options), "the program's values cannot be written");
  ManagerSettings updated;
  fuzz::Require(ReadSettingsFile(file.Path(), updated), "the file updated cannot be read");
  RequireSameValues(updated, written, "the file is read otherwise than it was updated");
  const auto takes = [&](unsigned nValue) { return (own.nSetInThisRun & nValue) != 0; };
  fuzz::Require(updated.nLanguage == (takes(kOwnLanguage) ? own : read).nLanguage &&
                    updated.bApplyToFirmwareLanguage ==
                        (takes(kOwnApplyToFirmwareLanguage) ? own : read).bApplyToFirmwareLanguage &&
                    updated.nDeviceTarget == (takes(kOwnDeviceTarget) ? own : read).nDeviceTarget &&
                    updated.strFirmwareLanguage ==
                        (takes(kOwnFirmwareLanguage) ? own : read).strFirmwareLanguage &&
                    updated.strCurrentPath == (takes(kOwnCurrentPath) ? own : read).strCurrentPath,
                "a value set in this run is not written, or one of the file's is replaced");
  const std::string updatedText = ReadAll(file.Path());
  const Held after = KeysHeld(updatedText);
  const auto added = [&](unsigned nValue, bool bBefore, bool bAfter) { return !takes(nValue) && !bBefore && bAfter; };
  fuzz::Require(!added(kOwnLanguage, held.bLanguage, after.bLanguage) &&
                    !added(kOwnApplyToFirmwareLanguage, held.bApply, after.bApply) &&
                    !added(kOwnDeviceTarget, held.bTarget, after.bTarget) &&
                    !added(kOwnFirmwareLanguage, held.bFirmwareLanguage, after.bFirmwareLanguage) &&
                    !added(kOwnCurrentPath, held.bPath, after.bPath),
                "a key the file lacks is written though nothing set it");
  // The line that gave a value nothing in this run set (its own key's or an
  // optional key's), as it stands, where the file was rewritten.
  if (updatedText != text) {
    const std::vector<std::string> lines = LinesOf(updatedText);
    for (unsigned k = 0; k < kTypedKeyCount; ++k) {
      const std::string& line = read.typedLines[k];
      if (line.empty() || (k < kTypedUsbVendorId && takes(1u << k))) continue;
      fuzz::Require(std::find(lines.begin(), lines.end(), line) != lines.end(),
                    "a line of a value nothing set is rewritten");
    }
  }
  fuzz::Require(SettingsFileHolds(file.Path(), own, {}, options.folder),
                "the file written is not judged to hold the values");
  fuzz::Require(updated.nUsbVendorId == read.nUsbVendorId && updated.strServerBase == read.strServerBase &&
                    updated.bEnableChipWrites == read.bEnableChipWrites,
                "an optional key changes when the program writes its values");
  fuzz::Require(KeptLines(updated) == KeptLines(read), "a line is lost when the program writes its values");

  // What a killed write left beside the file, at a start long after it. The
  // text itself (no record of a write in place of this file, or one that
  // does not fit it): the file stays byte for byte, and the leftover goes.
  const std::string before = ReadAll(file.Path());
  static const std::string leftoverName = platform::TemporaryFileName("OrvalisDeviceManager.ovmgrconf");
  const std::filesystem::path leftover = file.Folder() / leftoverName;
  constexpr std::chrono::milliseconds kLongAgo = platform::kLeftoverAge + std::chrono::minutes(1);
  const auto leave = [&](const std::string& bytes) {
    {
      std::ofstream out(leftover, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // As the program makes them: readable by the user alone.
    std::filesystem::permissions(leftover, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  };
  leave(text);
  if (const std::optional<platform::InPlaceRecord> record = platform::ParseInPlaceRecord(text)) {
    fuzz::Require(platform::FormatInPlaceRecord(*record) == text, "a record is read otherwise than it is written");
  }
  fuzz::Require(FinishCutSettingsWrites(platform::OpenChosenFolder(file.Folder()), kLongAgo) == 0,
                "a leftover that is no record of the file is taken");
  fuzz::Require(ReadAll(file.Path()) == before, "a leftover that is no record of the file changes it");
  fuzz::Require(!std::filesystem::exists(leftover), "the leftover is not removed");

  // A write in place of the text over the file, cut after any of its
  // bytes: the start finishes it. The same file edited since, or the write
  // ended and the file then edited (its last line removed, its first part
  // put back as it was): left alone.
  struct stat st {};
  fuzz::Require(::stat(file.Path().c_str(), &st) == 0, "the file is gone");
  const platform::InPlaceRecord record{st.st_dev, st.st_ino, before, text};
  const std::size_t nCut = text.size() % (text.size() + 1 < 97 ? text.size() + 1 : 97);
  const std::string cut = CutAt(before, text, nCut);
  const std::size_t nLastLine = text.find_last_of('\n', text.size() < 2 ? 0 : text.size() - 2);
  const std::string edits[] = {
      cut,
      cut + "\n# edited by hand\n",
      text.substr(0, nLastLine == std::string::npos ? 0 : nLastLine + 1),
      before.substr(0, std::min(before.size(), nCut)) + text.substr(std::min(text.size(), nCut)),
  };
  for (const std::string& now : edits) {
    const bool bEdited = now != cut;
    {
      std::ofstream out(file.Path(), std::ios::binary | std::ios::trunc);
      out.write(now.data(), static_cast<std::streamsize>(now.size()));
    }
    leave(platform::FormatInPlaceRecord(record));
    const int nFinished = FinishCutSettingsWrites(platform::OpenChosenFolder(file.Folder()), kLongAgo);
    const std::string after = ReadAll(file.Path());
    fuzz::Require(!std::filesystem::exists(leftover), "the record is not removed");
    if (now != before && now != text && IsCutWrite(now, before, text)) {
      fuzz::Require(nFinished == 1 && after == text, "a cut write is not finished");
    } else {
      fuzz::Require(nFinished == 0 && after == now, "a file that is no cut write is changed");
      // Its zero bytes at the end, kept by the edit, are read as no line.
      ManagerSettings left;
      fuzz::Require(ReadSettingsFile(file.Path(), left), "the file left cannot be read");
      fuzz::Require(KeptLines(left) == UnusedLines(now), "the file left keeps other lines than it holds");
    }
    fuzz::Require(bEdited || after == text, "the cut write made here is not taken as one");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::ScratchFile file("OrvalisDeviceManager.ovmgrconf");
  fuzz::Input in(data, size);
  const std::string text(in.Rest());
  Check(file, text);

  // One input in four also behind a mark and about as many bytes as a
  // setting may have (its first line is one, or just too long), and one in
  // four behind notes up to a few hundred bytes short of the bound on lines
  // kept one by one (its lines cross it). Not every input: the long texts
  // take most of the time.
  switch (size % 4) {
    case 1:
      Check(file, "\xEF\xBB\xBF" + std::string(kMaxSettingsLineLength - 4 + size % 8, '#') + text);
      break;
    case 2: {
      std::string notes;
      const std::size_t nFill = kMaxKeptLinesBytes - size % 512;
      for (int i = 0; notes.size() + 64 <= nFill; ++i) {
        notes += "# note " + std::to_string(i) + std::string(50, '.') + "\r\n";
      }
      Check(file, notes + text);
      break;
    }
    default:
      break;
  }
  return 0;
}
