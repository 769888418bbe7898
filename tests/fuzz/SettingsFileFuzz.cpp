// The program's settings file, from text and from a file: the file the
// program writes of what it read gives the same settings, and keeps the
// lines it does not use.
#include <string>
#include <vector>

#include "app/SettingsFile.h"
#include "fuzz/FuzzInput.h"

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
  // Every line end ends a line: no value and no kept line holds one, so all
  // of them are written back as they were read.
  fuzz::Require(again.strFirmwareLanguage == read.strFirmwareLanguage, "the voice-prompt language changes");
  fuzz::Require(again.strCurrentPath == read.strCurrentPath, "the last folder changes when written");
  fuzz::Require(again.keptLines == read.keptLines, "lines the program does not use are not kept as they were");
  return 0;
}
