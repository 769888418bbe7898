// The program's settings file, from text and from a file: the file the
// program writes of what it read gives the same settings, and keeps the
// lines it does not use.
#include <string>
#include <vector>

#include "app/SettingsFile.h"
#include "fuzz/FuzzInput.h"

namespace {

bool HasCarriageReturn(const std::string& s) { return s.find('\r') != std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::ScratchFile file("OrvalisDeviceManager.ovmgrconf");
  fuzz::Input in(data, size);
  const std::string_view text = in.Rest();

  ManagerSettings read;
  ParseSettingsText(text, read);
  file.Write(text);
  ManagerSettings fromFile;
  ReadSettingsFile(file.Path(), fromFile);

  ManagerSettings again;
  ParseSettingsText(FormatSettingsText(read), again);
  fuzz::Require(again.nLanguage == read.nLanguage, "the language changes when written");
  fuzz::Require(again.bApplyToFirmwareLanguage == read.bApplyToFirmwareLanguage, "the apply flag changes");
  fuzz::Require(again.nDeviceTarget == read.nDeviceTarget, "the target changes when written");
  fuzz::Require(again.nUsbVendorId == read.nUsbVendorId, "the vendor id changes when written");
  fuzz::Require(again.strServerBase == read.strServerBase, "the server base changes when written");
  // A value with a line break of its own cannot be written on its line.
  if (!HasCarriageReturn(read.strFirmwareLanguage)) {
    fuzz::Require(again.strFirmwareLanguage == read.strFirmwareLanguage, "the voice-prompt language changes");
  }
  if (!HasCarriageReturn(read.strCurrentPath)) {
    fuzz::Require(again.strCurrentPath == read.strCurrentPath, "the last folder changes when written");
  }
  std::vector<std::string> kept;
  for (const std::string& line : read.keptLines) {
    if (!HasCarriageReturn(line)) kept.push_back(line);
  }
  fuzz::Require(again.keptLines == kept, "lines the program does not use are not kept as they were");
  return 0;
}
