// The record of the keys to put back on a unit, from bytes and from its
// file in the data folder. A text the reader takes is within the record's
// bounds, and the writer's text of it reads back as the same record.
#include <vector>

#include "firmware/PutBackRecord.h"
#include "fuzz/FuzzInput.h"
#include "platform/FolderHandle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::string_view bytes = in.Rest();
  const std::optional<PutBackRecord> read = ParsePutBackRecord(bytes);
  if (read) {
    fuzz::Require(!read->keys.empty() && read->keys.size() <= kMaxPutBackKeys, "a record beyond its bounds was read");
    const std::string written = FormatPutBackRecord(*read);
    fuzz::Require(!written.empty(), "a record read cannot be written");
    fuzz::Require(ParsePutBackRecord(written) == read, "a record written reads back as another");
    // Its file, under the name of the unit it names.
    static const fuzz::ScratchFile file("5B000200A1C3.ovmgrkeys");
    file.Write(bytes);
    const bool bItsName = PutBackRecordName(read->address) == file.Path().filename().string();
    const std::vector<PutBackRecord> records = ReadPutBackRecords(platform::OpenChosenFolder(file.Folder()));
    fuzz::Require(records.size() == (bItsName ? 1u : 0u) && (!bItsName || records.front() == *read),
                  "a record file is read other than by its name");
  }
  return 0;
}
