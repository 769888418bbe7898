// The update server's firmware index as the update page reads it: whatever
// the server sends, the page is offered only plain file names and a
// selection inside the variants it lists.
#include "firmware/FirmwareIndex.h"
#include "firmware/FirmwareJob.h"
#include "fuzz/FuzzInput.h"
#include "text/TextUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  static const char* const kModels[] = {"Quessa", "Korvan", "QVL_KorvanT", "", "Quessa v2"};
  FirmwareIndexQuery query;
  query.modelName = kModels[in.Pick(std::size(kModels))];
  const std::uint8_t flags = in.Byte();
  query.bFourNumberVersion = (flags & 1) != 0;
  query.firmwareLanguage = (flags & 2) != 0 ? "French" : "English";
  if ((flags & 4) != 0) query.applyLanguage = "German";

  const FirmwareIndexResult result = ParseFirmwareIndex(in.Rest(), query);
  fuzz::Require(result.nSelected >= -1 && result.nSelected < static_cast<int>(result.variants.size()),
                "the selection lies outside the variants");
  fuzz::Require(result.serverFile.empty() || IsSafeServerFileName(result.serverFile),
                "a file name that is no plain name is offered");
  for (const FirmwareIndexVariant& v : result.variants) {
    fuzz::Require(IsSafeServerFileName(v.file), "a variant names no plain file");
  }
  CFirmwareJob job;
  ApplyFirmwareIndex(result, job);
  ServerFileUrl("https://updates.example.com/", job.GetServerFile());
  return 0;
}
