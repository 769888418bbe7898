// The update server's firmware index as the update page reads it.
#include "firmware/FirmwareJob.h"
#include "fuzz/ServerListFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const FirmwareIndexQuery query = fuzz::ServerListQuery(in);
  const FirmwareIndexResult result = ParseFirmwareIndex(in.Rest(), query);
  fuzz::CheckServerListOffer(result);
  CFirmwareJob job;
  ApplyFirmwareIndex(result, job);
  ServerFileUrl("https://updates.example.com/", job.GetServerFile());
  return 0;
}
