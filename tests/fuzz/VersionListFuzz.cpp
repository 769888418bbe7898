// The server's version list of the program: an update is offered only with
// a plain file name.
#include "app/AppUpdateCheck.h"
#include "fuzz/FuzzInput.h"
#include "text/TextUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const AppVersionEntry entry = ParseVersionList(in.Rest());
  if (IsOfferableUpdate(entry)) {
    fuzz::Require(IsSafeServerFileName(entry.strInstallerFile), "an update with no plain file name is offered");
    InstallerUrl("https://updates.example.com/", entry.strInstallerFile);
  }
  return 0;
}
