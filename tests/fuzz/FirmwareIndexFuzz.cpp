// The update server's firmware index as the update page reads it.
#include "firmware/FirmwareJob.h"
#include "fuzz/ServerListFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const FirmwareIndexQuery query = fuzz::ServerListQuery(in);
  const std::string_view text = in.Rest();
  const FirmwareIndexResult result = ParseFirmwareIndex(text, query);
  // Whether the answer is an index at all: one firmware line makes it one,
  // whatever stands before it (up to a NUL, which ends the text).
  const auto isIndex = [&query](const std::string& t) {
    return ParseFirmwareIndex(t, query).state != ServerListState::kNotAList;
  };
  if (text.find('\0') == std::string_view::npos) {
    fuzz::Require(isIndex(std::string(text) + "\nOther:v1.0:o.img\n"), "a firmware line is not seen");
    if (result.state != ServerListState::kNotAList) {
      fuzz::Require(isIndex(std::string(text) + "\n\xFF<html>"), "lines after an index undo it");
    }
  }
  fuzz::Require((result.state == ServerListState::kWithModel) == result.HasVersion(),
                "the model's firmware is told without its version");
  fuzz::CheckServerListOffer(result);
  CFirmwareJob job;
  ApplyFirmwareIndex(result, job);
  ServerFileUrl("https://updates.example.com/", job.GetServerFile());
  return 0;
}
