// Reading and checking firmware packages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "firmware/DfuChecks.h"
#include "firmware/DfuFileCheck.h"
#include "firmware/FirmwareDownloadCheck.h"
#include "firmware/FirmwareJob.h"
#include "firmware/FirmwarePackage.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/Md5.h"
#include "firmware/SettingsArchive.h"
#include "platform/DataFolder.h"
#include "platform/FileReads.h"
#include "platform/Platform.h"
#include "support/Fifo.h"
#include "support/PackageBuilder.h"
#include "support/ProcessIo.h"
#include "support/TempDataFolder.h"
#include "text/Format.h"
#include "text/Texts.h"

using testsupport::PackageBuilder;
using testsupport::PackageImage;
using testsupport::PackageTableId;
using testsupport::PatternBytes;

namespace {

// A package for model with n parts of a few hundred bytes each.
PackageImage MakePackage(std::uint32_t model, std::uint32_t n) {
  PackageBuilder b;
  b.Tag("pkg").Model(model);
  // Lengths and contents differ from part to part (200, 237, 274 bytes, each with its own seed),
  // so a mix-up of parts shows in the digests. Targets alternate between 0 and 1, and part ids
  // start at 10. With n = 0 the package has a header and no records.
  for (std::uint32_t k = 0; k < n; ++k) b.AddPart(k % 2, 10 + k, PatternBytes(200 + 37 * k, k + 1));
  return b.Build();
}

struct PackageCase {
  const char* name;
  PackageReader reader;
  // Reader and target together choose the rules: the same reader asks for a different number of
  // parts depending on the model, as with kHidLanguage, where 0x3500 passes with two and 0x3110
  // needs three.
  int target;
  // A function and not a finished image, so each package is built when its test runs rather than
  // for the whole table at program start.
  std::function<PackageImage()> make;
  PackageFailure expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PackageCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const PackageCase& c, std::ostream* os) { *os << c.name; }

// GoogleTest makes a new fixture for each case, so no case sees another's files. The folder also
// serves as the program's data folder, where a load puts its private copy.
class PackageCheckTest : public ::testing::TestWithParam<PackageCase> {
 protected:
  testsupport::TempDataFolder folder;
};

// Each case goes through both ways in: Load, which keeps the bytes, and Check, which keeps
// nothing. Both must give the same failure, since a download passed by Check is later loaded for
// the update.
TEST_P(PackageCheckTest, RefusesOrAccepts) {
  const PackageCase& c = GetParam();
  const PackageImage img = c.make();
  const auto path = folder.File("package.img");
  testsupport::WriteFile(path, img.bytes);

  CFirmwarePackage package;
  PackageFailure failure = package.Load(path, GetPackageRules(c.reader, c.target));
  EXPECT_EQ(int(failure), int(c.expected));
  // A load is all or nothing: after a refusal the package is not loaded and its data pointer is
  // null.
  EXPECT_EQ(package.IsLoaded(), c.expected == PackageFailure::kNone);
  if (failure == PackageFailure::kNone) {
    EXPECT_EQ(package.Size(), img.bytes.size());
  } else {
    EXPECT_EQ(package.Data(), nullptr);
  }
  // The check of a download gives the same answer without keeping anything.
  EXPECT_EQ(int(CFirmwarePackage::Check(path, GetPackageRules(c.reader, c.target))), int(c.expected));
}

// Takes the image by value, so the change is made to a copy and the finished damaged package is
// returned in one expression.
PackageImage Broken(PackageImage img, const std::function<void(PackageImage&)>& change) {
  change(img);
  return img;
}

// Each damaged case names the one failure the rules must report. Size means shorter than the
// 36-byte header; bounds covers cut tables, parts outside the file and too few records for the
// reader; model and digest stand for themselves. A table A entry takes 32 bytes, so a count of
// 0x10000000 asks for 0x200000000 bytes, which is 0 in 32 bits: the size of the tables has to be
// worked out in a wider type. In camera_dfu_damaged_before_model both model and data are wrong,
// and the digest is reported first.
const PackageCase kCases[] = {
    // Valid packages, one per family, each at its fewest parts.
    {"hid", PackageReader::kHid, 0x6010, [] { return MakePackage(0x6010, 2); }, PackageFailure::kNone},
    {"hid_no_parts", PackageReader::kHid, 0x6010, [] { return MakePackage(0x6010, 0); }, PackageFailure::kNone},
    {"ai", PackageReader::kHidAi, 0x6800, [] { return MakePackage(0x6800, 1); }, PackageFailure::kNone},
    {"qb", PackageReader::kHidQb, 0x3052, [] { return MakePackage(0x3052, 1); }, PackageFailure::kNone},
    {"aiqb", PackageReader::kHidAiQb, 0x5552, [] { return MakePackage(0x5552, 2); }, PackageFailure::kNone},
    {"ai50", PackageReader::kHidAi50, 0x3210, [] { return MakePackage(0x3210, 3); }, PackageFailure::kNone},
    {"camera", PackageReader::kCamera, 0x3132, [] { return MakePackage(0x3132, 4); }, PackageFailure::kNone},
    {"camera_card", PackageReader::kCamera, 0x3232, [] { return MakePackage(0x3232, 5); }, PackageFailure::kNone},
    {"language_one_main", PackageReader::kHidLanguage, 0x3500, [] { return MakePackage(0x3500, 2); },
     PackageFailure::kNone},
    {"language", PackageReader::kHidLanguage, 0x3110, [] { return MakePackage(0x3110, 3); }, PackageFailure::kNone},
    {"card", PackageReader::kHidCard, 0x5510, [] { return MakePackage(0x5510, 3); }, PackageFailure::kNone},
    {"card_plain", PackageReader::kHidCard, 0x3030, [] { return MakePackage(0x3030, 1); }, PackageFailure::kNone},
    {"qm", PackageReader::kHidQm, 0x6500, [] { return MakePackage(0x6500, 2); }, PackageFailure::kNone},
    {"dual", PackageReader::kDualHid, 0x4310, [] { return MakePackage(0x4310, 2); }, PackageFailure::kNone},
    {"revision", PackageReader::kHidRevision, 0x4210, [] { return MakePackage(0x4210, 2); }, PackageFailure::kNone},
    {"two_chip", PackageReader::kTwoChip, 0x5345, [] { return MakePackage(0x5345, 2); }, PackageFailure::kNone},
    {"camera_dfu", PackageReader::kCameraDfu, 0x3020, [] { return MakePackage(0x3020, 2); }, PackageFailure::kNone},

    // Model rules.
    {"other_model", PackageReader::kHid, 0x6010, [] { return MakePackage(0x6012, 2); }, PackageFailure::kModel},
    {"qm_other_model", PackageReader::kHidQm, 0x6500, [] { return MakePackage(0x6510, 2); }, PackageFailure::kModel},
    {"dual_any_model", PackageReader::kDualHid, 0x4310, [] { return MakePackage(0x6010, 1); }, PackageFailure::kNone},
    {"revision_padded_model_0", PackageReader::kHidRevision, 0x4210, [] { return MakePackage(0, 1); },
     PackageFailure::kNone},
    {"revision_padded_model_4220", PackageReader::kHidRevision, 0x4210, [] { return MakePackage(0x4220, 1); },
     PackageFailure::kNone},
    {"revision_padded_other_model", PackageReader::kHidRevision, 0x4210, [] { return MakePackage(0x4D10, 1); },
     PackageFailure::kModel},
    {"revision_tag_followed_by_bytes", PackageReader::kHidRevision, 0x4210,
     [] {
       std::array<char, 24> tag{};
       // The eight bytes are pkg, a NUL and junk, so something other than zeros follows the text's
       // end. For such a tag this reader does not hold the package to its model, and 0x4D10
       // passes; the zero-padded tag of MakePackage does get the model rule.
       std::memcpy(tag.data(), "pkg\0junk", 8);
       return PackageBuilder().TagBytes(tag).Model(0x4D10).AddPart(0, 1, PatternBytes(50)).Build();
     },
     PackageFailure::kNone},
    {"revision_full_tag_other_model", PackageReader::kHidRevision, 0x4210,
     [] {
       std::array<char, 24> tag{};
       // A tag that fills all 24 bytes has no end and nothing behind it, so it is treated like a
       // padded one: the model rule applies and 0x4D10 is refused.
       tag.fill('T');
       return PackageBuilder().TagBytes(tag).Model(0x4D10).AddPart(0, 1, PatternBytes(50)).Build();
     },
     PackageFailure::kModel},
    {"camera_dfu_other_model", PackageReader::kCameraDfu, 0x3020, [] { return MakePackage(0x3021, 2); },
     PackageFailure::kModel},
    {"camera_dfu_damaged_before_model", PackageReader::kCameraDfu, 0x3020,
     [] { return Broken(MakePackage(0x3021, 2), [](PackageImage& p) { p.FlipDataByte(1, 3); }); },
     PackageFailure::kDigest},

    // Size and truncation.
    {"35_bytes", PackageReader::kHid, 0x6010, [] { return Broken(MakePackage(0x6010, 0), [](PackageImage& p) { p.Truncate(35); }); },
     PackageFailure::kSize},
    {"empty", PackageReader::kHid, 0x6010, [] { return Broken(MakePackage(0x6010, 0), [](PackageImage& p) { p.Truncate(0); }); },
     PackageFailure::kSize},
    {"cut_in_tables", PackageReader::kHid, 0x6010,
     [] { return Broken(MakePackage(0x6010, 2), [](PackageImage& p) { p.Truncate(p.RecordB(1) + 100); }); },
     PackageFailure::kBounds},
    {"cut_in_last_part", PackageReader::kHid, 0x6010,
     [] { return Broken(MakePackage(0x6010, 2), [](PackageImage& p) { p.Truncate(p.bytes.size() - 1); }); },
     PackageFailure::kBounds},
    {"count_beyond_file", PackageReader::kHid, 0x6010,
     [] { return Broken(MakePackage(0x6010, 2), [](PackageImage& p) { p.SetPartCount(0xFFFFFFFF); }); },
     PackageFailure::kBounds},
    {"table_a_count_beyond_file", PackageReader::kHidQm, 0x6500,
     [] { return Broken(MakePackage(0x6500, 2), [](PackageImage& p) { p.SetPartCount(0x10000000); }); },
     PackageFailure::kBounds},

    // Parts outside the file.
    {"part_ends_at_file_end", PackageReader::kHid, 0x6010,
     [] { return MakePackage(0x6010, 3); }, PackageFailure::kNone},
    {"part_one_byte_past_end", PackageReader::kHid, 0x6010,
     [] {
       return Broken(MakePackage(0x6010, 2), [](PackageImage& p) {
         // The length sits 12 bytes into a table B record. The last part ends exactly where the
         // file ends, which is accepted, so one more byte is the smallest overrun there is.
         p.SetLength(PackageTableId::kB, 1, p.GetU32(p.RecordB(1) + 12) + 1);
       });
     },
     PackageFailure::kBounds},
    {"part_offset_wraps", PackageReader::kHid, 0x6010,
     [] {
       return Broken(MakePackage(0x6010, 1), [](PackageImage& p) {
         // 0xFFFFFFF0 + 0x20 is 0x100000010. Added in 32 bits it would wrap to 0x10 and seem to
         // lie inside the file, so the end must be worked out in a wider type.
         p.SetOffset(PackageTableId::kB, 0, 0xFFFFFFF0);
         p.SetLength(PackageTableId::kB, 0, 0x20);
       });
     },
     PackageFailure::kBounds},
    {"table_a_part_outside", PackageReader::kHidRevision, 0x4210,
     [] {
       // The kHidRevision reader takes its parts from table A, so a bad offset there counts.
       return Broken(MakePackage(0x4210, 2), [](PackageImage& p) { p.SetOffset(PackageTableId::kA, 0, 0x7FFFFFFF); });
     },
     PackageFailure::kBounds},
    {"other_table_ignored", PackageReader::kHid, 0x6010,
     [] {
       // The same change to table A passes here, because the kHid reader checks table B alone. A
       // rule that looked at both tables would refuse this package.
       return Broken(MakePackage(0x6010, 2), [](PackageImage& p) { p.SetOffset(PackageTableId::kA, 0, 0x7FFFFFFF); });
     },
     PackageFailure::kNone},

    // Digests.
    {"second_part_changed", PackageReader::kHid, 0x6010,
     [] { return Broken(MakePackage(0x6010, 2), [](PackageImage& p) { p.FlipDataByte(1, 150); }); },
     PackageFailure::kDigest},
    {"table_b_digest_wrong", PackageReader::kTwoChip, 0x5345,
     [] { return Broken(MakePackage(0x5345, 2), [](PackageImage& p) { p.FlipDigestByte(PackageTableId::kB, 1); }); },
     PackageFailure::kDigest},
    {"table_a_digest_wrong", PackageReader::kHidQm, 0x6500,
     [] { return Broken(MakePackage(0x6500, 2), [](PackageImage& p) { p.FlipDigestByte(PackageTableId::kA, 0); }); },
     PackageFailure::kDigest},
    {"empty_part_digest_of_nothing", PackageReader::kHid, 0x6010,
     [] { return PackageBuilder().Model(0x6010).AddPart(0, 1, "").AddPart(1, 2, PatternBytes(10)).Build(); },
     PackageFailure::kNone},
    {"empty_part_wrong_digest", PackageReader::kHid, 0x6010,
     [] {
       // A part without bytes still has a digest, that of empty input, and it is compared.
       // Skipping empty parts would let this package through.
       return Broken(PackageBuilder().Model(0x6010).AddPart(0, 1, "").Build(),
                     [](PackageImage& p) { p.FlipDigestByte(PackageTableId::kB, 0); });
     },
     PackageFailure::kDigest},

    // Too few records for what the reader uses.
    {"qb_without_image", PackageReader::kHidQb, 0x3052, [] { return MakePackage(0x3052, 0); }, PackageFailure::kBounds},
    {"aiqb_one_part", PackageReader::kHidAiQb, 0x5552, [] { return MakePackage(0x5552, 1); }, PackageFailure::kBounds},
    {"ai50_two_parts", PackageReader::kHidAi50, 0x3210, [] { return MakePackage(0x3210, 2); }, PackageFailure::kBounds},
    {"camera_card_four_parts", PackageReader::kCamera, 0x3240, [] { return MakePackage(0x3240, 4); },
     PackageFailure::kBounds},
    {"language_two_parts", PackageReader::kHidLanguage, 0x3110, [] { return MakePackage(0x3110, 2); },
     PackageFailure::kBounds},
    {"card_model_two_parts", PackageReader::kHidCard, 0x5580, [] { return MakePackage(0x5580, 2); },
     PackageFailure::kBounds},
    {"qm_one_entry", PackageReader::kHidQm, 0x6500, [] { return MakePackage(0x6500, 1); }, PackageFailure::kBounds},
    {"two_chip_one_part", PackageReader::kTwoChip, 0x5345, [] { return MakePackage(0x5345, 1); },
     PackageFailure::kBounds},
    {"camera_dfu_one_entry", PackageReader::kCameraDfu, 0x3020, [] { return MakePackage(0x3020, 1); },
     PackageFailure::kBounds},
};

// The names end up in the test names, so they keep to letters, digits and underscores and must not
// repeat.
INSTANTIATE_TEST_SUITE_P(Cases, PackageCheckTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PackageFileTest, MissingFileAndFolderCannotBeOpened) {
  testsupport::TempDataFolder folder;
  CFirmwarePackage package;
  const PackageRules rules = GetPackageRules(PackageReader::kHid, 0x6010);
  EXPECT_EQ(package.Load(folder.File("missing.img"), rules), PackageFailure::kOpen);
  // Opening a folder for reading can succeed on Linux, so the load has to refuse it by its kind;
  // it reports the same kOpen as for a file that is not there.
  EXPECT_EQ(package.Load(folder.Path(), rules), PackageFailure::kOpen);
  EXPECT_EQ(CFirmwarePackage::Check(folder.File("missing.img"), rules), PackageFailure::kOpen);
  EXPECT_EQ(CountFileBytes(folder.File("missing.img")), -1);
  // A folder in the package's place is no firmware file; a package that is
  // missing is a file that cannot be opened, not one of another kind.
  testsupport::WriteFile(folder.File("p.img"), MakePackage(0x6010, 1).bytes);
  // True for something that exists but is not a regular file. The other two answers keep a path
  // with nothing at it, and a proper file, out of that message.
  EXPECT_TRUE(IsRefusedAsNoFile(folder.Path()));
  EXPECT_FALSE(IsRefusedAsNoFile(folder.File("missing.img")));
  EXPECT_FALSE(IsRefusedAsNoFile(folder.File("p.img")));
}

// A FIFO (chosen in the file dialog, or put where the program left a file
// it reads back) is refused by every read of a firmware file at once; opened
// as a file it would keep the read waiting for a writer.
TEST(PackageFileTest, EveryReadRefusesAFifoWithoutWaiting) {
  testsupport::TempDataFolder folder;
  const std::filesystem::path fifo = folder.File("firmware.img");
  ASSERT_TRUE(testsupport::MakeFifo(fifo));
  // Each entry runs one reader on the FIFO and compares with the answer that reader has for a file
  // it cannot use: kOpen, a size of -1, kRefused, kCorrupted or kUnreadable. A new function that
  // reads firmware files belongs in this table.
  const struct {
    const char* what;
    std::function<bool()> refused;
  } reads[] = {
      {"package", [&] { return CFirmwarePackage().Load(fifo, GetPackageRules(PackageReader::kHid, 0x6010)) ==
                               PackageFailure::kOpen; }},
      {"package size", [&] { return CountFileBytes(fifo) == -1; }},
      {"read-back", [&] { return !ReadBackFile(fifo).bRead && ReadBackFile(fifo).nSize == -1; }},
      {"DFU file check",
       [&] {
         DfuCheckServices services;
         // The check is handed a function that names a model; a fixed name is enough here, as the
         // FIFO has to be refused whatever the model is called.
         services.compactName = [](int) { return std::string("Korvan"); };
         return CheckDfuFile({fifo, 0x4D10, 0x4D10}, services) == DfuCheckResult::kRefused;
       }},
      {"camera package",
       [&] { return ExtractCameraPackage(fifo, GetCameraImagePaths()) == CameraExtraction::kCorrupted; }},
      {"settings archive",
       [&] {
         return LoadSettingsArchive(fifo, 0x4D10, [](int) { return std::string("Korvan"); }).status ==
                ArchiveStatus::kUnreadable;
       }},
  };
  for (const auto& read : reads) {
    SCOPED_TRACE(read.what);
    // Starts as false for each reader, so one that does not return in time fails the second
    // expectation as well as the first.
    bool bRefused = false;
    EXPECT_TRUE(testsupport::ReturnsWithin([&] { bRefused = read.refused(); }, fifo)) << "the read waits";
    EXPECT_TRUE(bRefused);
  }
}

TEST(PackageFileTest, FailureTextsWithAndWithoutStepCode) {
  // No failure gives an empty code, so the code can be appended to a text without a test for
  // success.
  EXPECT_EQ(PackageFailureCode(PackageFailure::kNone), "");
  EXPECT_EQ(PackageFailureCode(PackageFailure::kOpen), "[2]");
  EXPECT_EQ(PackageFailureCode(PackageFailure::kDigest), "[8]");

  CFirmwareJob job;
  // The 3 selects the wording for an update and the 4 below that for a restore. The last argument
  // decides whether the step code follows: without it the sentence keeps its full stop, with it
  // the text ends in [7], the code of kBounds.
  WritePackageFailure(job, 3, 0x6010, PackageFailure::kBounds, false);
  EXPECT_EQ(job.GetStatus(0), "Failed to update firmware. Firmware corrupted.");
  WritePackageFailure(job, 4, 0x5345, PackageFailure::kBounds, true);
  EXPECT_EQ(job.GetStatus(0), "Failed to restore firmware. Firmware corrupted[7]");
  for (int i = 1; i < kUiLanguageCount; ++i) {
    // Language 0 is compared with literal text above; the others are built from the same text
    // functions, so a changed translation does not break the test while a wrong way of joining
    // does.
    EXPECT_EQ(job.GetStatus(i), JoinSentences(GetStrOperationFailed(4, 0, i), GetStrFirmwareCorrupted(i), i, "[7]"))
        << i;
  }
  // Japanese and Chinese join the two sentences with their own full stop.
  EXPECT_EQ(job.GetStatus(LANG_JAPANESE), GetStrOperationFailed(4, 0, LANG_JAPANESE) + "\u3002" +
                                              GetStrFirmwareCorrupted(LANG_JAPANESE) + "[7]");
  // Writing the failure texts does not mark the job as finished; that step is left to the caller.
  EXPECT_EQ(job.m_bFinished, 0);
}

TEST(PackageFileTest, RecordsAndDataOfALoadedPackage) {
  testsupport::TempDataFolder folder;
  // The values are target, part id, data and the five version numbers. The two parts differ in
  // each of them, so a record read from the wrong place cannot match by chance.
  testsupport::PackagePartContent first{2, 0x1A5, PatternBytes(1500, 7), {1, 2, 3, 4, 5}};
  testsupport::PackagePartContent second{3, 0x07, PatternBytes(20, 8), {9, 8, 7, 6, 5}};
  const PackageImage img = PackageBuilder().Tag("T").Model(0x6010).AddPart(first).AddPart(second).Build();
  testsupport::WriteFile(folder.File("p.img"), img.bytes);

  CFirmwarePackage package;
  // ASSERT, because everything after it reads from the loaded package.
  ASSERT_EQ(package.Load(folder.File("p.img"), GetPackageRules(PackageReader::kHid, 0x6010)), PackageFailure::kNone);
  EXPECT_EQ(package.Header().nModel, 0x6010u);
  EXPECT_EQ(package.Header().TagText(), "T");
  ASSERT_EQ(package.PartCount(), 2u);

  const CPackagePart part = package.Part(0);
  EXPECT_EQ(part.nTarget, 2u);
  EXPECT_EQ(part.nPartId, 0x1A5u);
  EXPECT_EQ(part.nVersion, (std::array<std::uint32_t, 5>{1, 2, 3, 4, 5}));
  auto data = package.PartData(0);
  EXPECT_EQ(std::string(data.begin(), data.end()), first.data);

  // Entry reads table A and Part reads table B. Both describe the same parts, so EntryData(1) must
  // give the second part's bytes, just as PartData(1) would.
  const CPackageEntry entry = package.Entry(1);
  EXPECT_EQ(entry.nTarget, 3u);
  EXPECT_EQ(entry.nLength, 20u);
  auto entryData = package.EntryData(1);
  EXPECT_EQ(std::string(entryData.begin(), entryData.end()), second.data);

  EXPECT_TRUE(package.PartData(2).empty());  // past the last part

  package.Release();
  // Release drops the bytes and the records, and the count goes back to 0 rather than keeping its
  // old value.
  EXPECT_FALSE(package.IsLoaded());
  EXPECT_EQ(package.PartCount(), 0u);
}

// Large packages are read while their parts are digested; parts in any
// order of the file, a damaged last byte and a cut file are still found.
TEST(PackageFileTest, LargePackagesWithPartsInAnyOrder) {
  testsupport::TempDataFolder folder;
  const PackageImage img = PackageBuilder()
                               .Model(0x6010)
                               .AddPart(0, 1, PatternBytes(3 << 20, 1))
                               .AddPart(1, 2, PatternBytes(5 << 20, 2))
                               .AddPart(0, 3, PatternBytes(7, 3))
                               .Build();
  // Table B lists the last part first and the first part last.
  PackageImage swapped = img;
  // A table B record is 312 bytes long. Whole records change places, so each keeps its own offset,
  // length and digest: the package stays valid, but its records no longer follow the order of the
  // data in the file.
  std::string first = swapped.bytes.substr(swapped.RecordB(0), 312);
  swapped.bytes.replace(swapped.RecordB(0), 312, swapped.bytes.substr(swapped.RecordB(2), 312));
  swapped.bytes.replace(swapped.RecordB(2), 312, first);
  PackageImage damaged = swapped;
  // The last byte of the 5 MiB part. A digest that stopped short at a chunk's end would miss it.
  damaged.FlipDataByte(1, (5 << 20) - 1);
  PackageImage cut = img;
  // Eight bytes are more than the whole last part of 7 bytes. The records then point past the end
  // of the file, which is reported as bounds before a digest comes into question.
  cut.Truncate(cut.bytes.size() - 8);

  const PackageRules rules = GetPackageRules(PackageReader::kHid, 0x6010);
  // One object is used for all the loads, so each load also has to replace or drop what the one
  // before it left.
  CFirmwarePackage package;
  const std::pair<const PackageImage*, PackageFailure> cases[] = {
      {&img, PackageFailure::kNone},
      {&swapped, PackageFailure::kNone},
      {&damaged, PackageFailure::kDigest},
      {&cut, PackageFailure::kBounds},
  };
  for (const auto& [image, expected] : cases) {
    testsupport::WriteFile(folder.File("big.img"), image->bytes);
    EXPECT_EQ(package.Load(folder.File("big.img"), rules), expected);
    EXPECT_EQ(CFirmwarePackage::Check(folder.File("big.img"), rules), expected);
  }
  // The loop ended with the cut image on disk and a refused load, so the swapped package is
  // written and loaded again before its records are read.
  testsupport::WriteFile(folder.File("big.img"), swapped.bytes);
  ASSERT_EQ(package.Load(folder.File("big.img"), rules), PackageFailure::kNone);
  // After the swap the first record is that of the third part, with id 3, and record 2 describes
  // the 3 MiB part that comes first in the file.
  EXPECT_EQ(package.Part(0).nPartId, 3u);
  auto data = package.PartData(2);
  EXPECT_EQ(std::string(data.begin(), data.end()), PatternBytes(3 << 20, 1));
}

// Tables too long to be kept with the first chunk are read from the copy
// itself; records and parts come out the same either way.
TEST(PackageFileTest, TablesLongerThanAChunk) {
  testsupport::TempDataFolder folder;
  // Three parts need 1,032 bytes of tables. 3,100 parts need 1,066,400, just above the 1,048,576
  // bytes of one MiB, so their tables no longer fit in such a chunk.
  for (const std::uint32_t n : {3u, 3100u}) {  // 344 bytes of tables per part
    SCOPED_TRACE(n);
    PackageBuilder builder;
    builder.Model(0x6010);
    // Id, target and contents all follow from k, so the checks below can work out what each record
    // must hold without keeping a list. The data is 1 to 5 bytes per part, which leaves the tables
    // to make up most of the file.
    for (std::uint32_t k = 0; k < n; ++k) builder.AddPart(k % 3, k, PatternBytes(1 + k % 5, k));
    testsupport::WriteFile(folder.File("p.img"), builder.Build().bytes);
    CFirmwarePackage package;
    ASSERT_EQ(package.Load(folder.File("p.img"), GetPackageRules(PackageReader::kHid, 0x6010)), PackageFailure::kNone);
    EXPECT_EQ(CFirmwarePackage::Check(folder.File("p.img"), GetPackageRules(PackageReader::kHid, 0x6010)),
              PackageFailure::kNone);
    // First, middle and last record: 0, 1 and 2 for the short table, 0, 1550 and 3099 for the long
    // one.
    for (const std::uint32_t k : {0u, n / 2, n - 1}) {
      EXPECT_EQ(package.Part(k).nPartId, k);
      EXPECT_EQ(package.Entry(k).nTarget, k % 3);
      auto data = package.PartData(k);
      EXPECT_EQ(std::string(data.begin(), data.end()), PatternBytes(1 + k % 5, k));
    }
  }
}

// Records that share their bytes, cover the header or come out of the
// file's order are digested all the same while a large package is read.
TEST(PackageFileTest, RecordsSharingBytesOrCoveringTheHeader) {
  testsupport::TempDataFolder folder;
  const std::string big = PatternBytes(5 << 20, 1);
  PackageBuilder builder;
  builder.Model(0x6010).AddPart(0, 0, big);
  for (std::uint32_t k = 1; k < 12; ++k) builder.AddPart(0, k, PatternBytes(10, k));
  PackageImage img = builder.Build();
  // Makes record k describe other bytes of the file and gives it a matching digest, so the package
  // stays valid. The digest is computed from the bytes passed in, so the caller must pass exactly
  // what stands at offset.
  auto point = [](PackageImage& image, std::uint32_t k, std::size_t offset, const std::string& bytes) {
    image.SetOffset(PackageTableId::kB, k, std::uint32_t(offset));
    image.SetLength(PackageTableId::kB, k, std::uint32_t(bytes.size()));
    const auto digest = testsupport::Md5Of(bytes);
    // The digest is the last field of a record: 296 bytes in, 16 bytes long, ending at 312.
    std::memcpy(image.bytes.data() + image.RecordB(k) + 296, digest.data(), digest.size());
  };
  // Records 1 to 9 are the first part again, record 10 the header.
  for (std::uint32_t k = 1; k < 10; ++k) point(img, k, img.dataOffsets[0], big);
  // The calls to point change table records only, so the 36 header bytes copied here are still
  // those of the finished file. Record 11 keeps its own ten bytes.
  point(img, 10, 0, img.bytes.substr(0, 36));
  PackageImage damaged = img;
  // This one byte belongs to records 0 to 9 alike, which all cover the first part.
  damaged.FlipDataByte(0, big.size() / 2);
  PackageImage wrongHeaderDigest = img;
  // The data is untouched here. The failure can only be found if record 10 is digested although
  // its bytes, the header, come before the tables that describe it.
  wrongHeaderDigest.FlipDigestByte(PackageTableId::kB, 10);

  const PackageRules rules = GetPackageRules(PackageReader::kHid, 0x6010);
  const std::pair<const PackageImage*, PackageFailure> cases[] = {
      {&img, PackageFailure::kNone},
      {&damaged, PackageFailure::kDigest},
      {&wrongHeaderDigest, PackageFailure::kDigest},
  };
  for (const auto& [image, expected] : cases) {
    testsupport::WriteFile(folder.File("shared.img"), image->bytes);
    CFirmwarePackage package;
    EXPECT_EQ(package.Load(folder.File("shared.img"), rules), expected);
    EXPECT_EQ(CFirmwarePackage::Check(folder.File("shared.img"), rules), expected);
  }
}

// The check of a firmware download reads the package once and writes
// nothing; the load of an update writes its private copy.
TEST(PackageFileTest, TheCheckOfADownloadReadsOnceAndWritesNothing) {
  testsupport::TempDataFolder folder;
  const std::size_t nSize = std::size_t(12) << 20;
  const PackageImage img = PackageBuilder().Model(0x6010).AddPart(0, 1, PatternBytes(nSize, 1)).Build();
  testsupport::WriteFile(folder.File("p.img"), img.bytes);
  const PackageRules rules = GetPackageRules(PackageReader::kHid, 0x6010);

  // Counts the bytes this process has read and written so far. It is taken after the package was
  // written, so that writing does not enter into the differences.
  auto before = testsupport::BytesReadAndWritten();
  ASSERT_TRUE(IsFirmwareFileFor(folder.File("p.img"), {0x6010, 0x6010}));
  auto after = testsupport::BytesReadAndWritten();
  EXPECT_GE(after.first - before.first, nSize);
  // A tenth more than the file, 13.2 MiB for 12, leaves room for small reads elsewhere in the
  // process, while a second pass would come to 24 MiB.
  EXPECT_LT(after.first - before.first, nSize + nSize / 10) << "read once";
  // 64 KiB tolerates incidental output but not a copy of the 12 MiB package.
  EXPECT_LT(after.second - before.second, std::uint64_t(64) << 10) << "wrote nothing";

  before = testsupport::BytesReadAndWritten();
  CFirmwarePackage package;
  ASSERT_EQ(package.Load(folder.File("p.img"), rules), PackageFailure::kNone);
  after = testsupport::BytesReadAndWritten();
  EXPECT_GE(after.second - before.second, nSize) << "the update's load writes its copy";
}

// A cancel ends the reading of the file: once the check has been told, no
// more of it is read than the few chunks already on their way, however much
// is left (the bytes read are counted, whenever the reading thread runs).
TEST(PackageFileTest, ACancelledCheckReadsNoMoreOfTheFile) {
  testsupport::TempDataFolder folder;
  constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;
  // Far larger than the limits below, which allow at most 16 MiB up to the cancel and 8 MiB after
  // it, so a check that read on to the end could not pass.
  const std::size_t nSize = std::size_t(64) << 20;
  testsupport::WriteFile(folder.File("p.img"),
                         PackageBuilder().Model(0x6010).AddPart(0, 1, PatternBytes(nSize, 1)).Build().bytes);
  const PackageRules rules = GetPackageRules(PackageReader::kHid, 0x6010);
  for (const int nCancelAt : {1, 2, 8}) {
    SCOPED_TRACE("cancelled at the chunk " + std::to_string(nCancelAt));
    int nAsked = 0;
    std::uint64_t nReadAtCancel = 0;
    // Answers no until the call numbered nCancelAt, then notes how much has been read at that
    // moment and cancels. Taking the count inside the callback separates what was read before the
    // cancel from what was read after it.
    const auto cancelled = [&] {
      if (++nAsked < nCancelAt) return false;
      nReadAtCancel = testsupport::BytesRead();
      return true;
    };
    const std::uint64_t nReadBefore = testsupport::BytesRead();
    // A cancelled check reports kRead, the same as a file that could not be read to its end.
    EXPECT_EQ(CFirmwarePackage::Check(folder.File("p.img"), rules, cancelled), PackageFailure::kRead);
    const std::uint64_t nReadAfter = testsupport::BytesRead();
    // The check must not ask again after a yes. This has to hold before the limits are compared:
    // had the cancel never come, nReadAtCancel would still be 0 and the unsigned subtractions
    // would wrap round.
    ASSERT_EQ(nAsked, nCancelAt);
    // Eight chunks of a MiB are allowed for reading ahead on top of those already asked about: 9
    // MiB for a cancel at the first chunk, 16 MiB at the eighth.
    EXPECT_LT(nReadAtCancel - nReadBefore, std::uint64_t(nCancelAt + 8) * kMiB) << "read before the cancel";
    EXPECT_LT(nReadAfter - nReadAtCancel, 8 * kMiB) << "read on after the cancel";
  }
}

// Mappings of this process of files in folder (the package's private copy).
int MappingsIn(const std::filesystem::path& folder) {
  // Linux lists one mapping per line here with the path of its file, and a mapped file without a
  // name in the folder still shows up under that folder.
  std::ifstream maps("/proc/self/maps");
  int n = 0;
  for (std::string line; std::getline(maps, line);) {
    // The slash after the folder keeps a neighbour whose name merely begins the same way out of
    // the count.
    if (line.find(folder.string() + "/") != std::string::npos) ++n;
  }
  return n;
}

// Bytes read through a CPackageReader in chunks of n (the last one shorter);
// "<failed>" when a chunk cannot be had.
std::string ReadInChunks(const CPackageData& data, std::size_t n) {
  CPackageReader reader(data);
  std::string bytes;
  while (bytes.size() < data.size()) {
    // The last request is cut to what is left, since Next refuses a request beyond the end. Ten
    // bytes in chunks of three are asked for as 3, 3, 3 and 1.
    const std::size_t chunk = std::min(n, data.size() - bytes.size());
    const std::uint8_t* p = reader.Next(chunk);
    if (p == nullptr) return "<failed>";
    bytes.append(reinterpret_cast<const char*>(p), chunk);
  }
  return bytes;
}

// A reader gives no more than its bytes, and a copy that cannot be read
// whole (here: a file shorter than the bytes it should hold) gives nothing
// rather than other bytes.
TEST(PackageFileTest, ReaderStopsAtItsEndAndAtACopyThatCannotBeRead) {
  testsupport::TempDataFolder folder;
  const std::string bytes = PatternBytes(3 * CPackageReader::kBlock, 1);
  // The file holds one block and ten bytes while the data claims three blocks, so the first block
  // can be read whole and the second cannot.
  testsupport::WriteFile(folder.File("copy"), bytes.substr(0, CPackageReader::kBlock + 10));
  const int fd = ::open(folder.File("copy").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // A view into bytes, which must outlive the readers made from it.
  const std::span<const std::uint8_t> memory(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());

  CPackageReader inMemory(memory.subspan(0, 100));
  EXPECT_NE(inMemory.Next(60), nullptr);
  // 40 bytes are left after the first 60. Asking for 41 gives null, not a shorter piece, so a
  // caller must work out the size of its last chunk itself.
  EXPECT_EQ(inMemory.Next(41), nullptr);
  // The third value is where the data begins in the file. Bytes 5 to 14 lie inside the short copy,
  // so this read succeeds although the file is incomplete.
  EXPECT_EQ(ReadInChunks(CPackageData(memory.subspan(5, 10), fd, 5), 3), bytes.substr(5, 10));
  EXPECT_EQ(ReadInChunks(CPackageData(memory, fd, 0), 1019), "<failed>");
  CPackageReader shortCopy(CPackageData(memory, fd, 0));
  EXPECT_NE(shortCopy.Next(CPackageReader::kBlock), nullptr);
  // Only ten bytes of the second block are in the file. The reader must not fill up from
  // elsewhere, although the memory passed with the descriptor holds the right bytes.
  EXPECT_EQ(shortCopy.Next(20), nullptr);
  EXPECT_EQ(shortCopy.Next(1), nullptr);  // nothing more after a failure
  ::close(fd);
}

// A loaded package holds the bytes it checked: the file may be rewritten,
// cut or removed (a drive pulled out) while its parts are sent. The bytes
// live in an unnamed copy in the data folder, or in memory where there is
// no data folder to be had.
TEST(PackageFileTest, LoadedBytesStayWhateverBecomesOfTheFile) {
  const std::string big = PatternBytes(5 << 20, 1);  // read on a thread of its own
  const std::string small = PatternBytes(300, 2);
  const PackageImage img = PackageBuilder().Model(0x6010).AddPart(0, 1, big).AddPart(1, 2, small).Build();
  const PackageRules rules = GetPackageRules(PackageReader::kHid, 0x6010);

  for (const bool bDataFolder : {true, false}) {
    SCOPED_TRACE(bDataFolder ? "private copy" : "memory");
    testsupport::TempDataFolder folder;
    const std::filesystem::path original = folder.File("package.img");
    testsupport::WriteFile(original, img.bytes);
    // A data folder below a plain file cannot be made.
    const std::filesystem::path blocked = folder.File("file") / "IMG";
    // A folder cannot be created below a plain file, so the override leaves the program without a
    // usable data folder and the load has to keep the bytes in memory.
    if (!bDataFolder) {
      testsupport::WriteFile(folder.File("file"), "x");
      platform::SetDataFolderOverride(blocked);
    }

    CFirmwarePackage package;
    ASSERT_EQ(package.Load(original, rules), PackageFailure::kNone);
    // One mapping in the folder shows that the package uses its copy; none shows that it fell back
    // to memory.
    EXPECT_EQ(MappingsIn(folder.Path()), bDataFolder ? 1 : 0);
    // The copy has no name: the folder holds what it held.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), bDataFolder ? 1 : 2);

    // Three things happen to the original in turn: its bytes are overwritten, it is cut to ten
    // bytes, and it is removed. A package still reading from the file, by mapping or by
    // descriptor, would be caught by the first two.
    testsupport::WriteFile(original, std::string(img.bytes.size(), '\xEE'));
    std::filesystem::resize_file(original, 10);
    std::filesystem::remove(original);

    auto first = package.PartData(0);
    auto second = package.PartData(1);
    // EXPECT_TRUE on the comparison, since EXPECT_EQ would print both 5 MiB strings on a failure.
    EXPECT_TRUE(std::string(first.begin(), first.end()) == big);
    EXPECT_EQ(std::string(second.begin(), second.end()), small);
    // Read as they are sent, in report-sized chunks across the reader's blocks.
    EXPECT_EQ(first.File() >= 0, bDataFolder);
    EXPECT_TRUE(ReadInChunks(first, 1019) == big);
    EXPECT_EQ(ReadInChunks(second, 61), small);
    EXPECT_EQ(package.Part(1).nPartId, 2u);
    EXPECT_EQ(package.Size(), img.bytes.size());

    package.Release();
    // The mapping must go with Release, not only with the package object, which is still alive
    // here.
    EXPECT_EQ(MappingsIn(folder.Path()), 0);
    // The load must not have created the folder it was refused.
    EXPECT_FALSE(std::filesystem::exists(blocked));
  }
}

TEST(PackageFileTest, CheckingStepIsWrittenOnceTheFileIsInMemory) {
  testsupport::TempDataFolder folder;
  testsupport::WriteFile(folder.File("p.img"), MakePackage(0x6012, 1).bytes);
  testsupport::WriteFile(folder.File("short.img"), std::string(20, '\0'));
  CFirmwarePackage package;

  CFirmwareJob job;
  job.m_nStep = FWSTEP_REQUESTED;
  // Twenty bytes are less than a header. The load fails before the checking step is reached, so
  // the job keeps the step it had.
  EXPECT_EQ(package.Load(folder.File("short.img"), GetPackageRules(PackageReader::kHid, 0x6010), &job),
            PackageFailure::kSize);
  EXPECT_EQ(job.m_nStep, FWSTEP_REQUESTED);
  // This file is long enough, so the step moves on to checking before the wrong model is found.
  // The step tells how far the load came, not that it succeeded.
  EXPECT_EQ(package.Load(folder.File("p.img"), GetPackageRules(PackageReader::kHid, 0x6010), &job),
            PackageFailure::kModel);
  EXPECT_EQ(job.m_nStep, FWSTEP_CHECKING);

  // The camera's DFU package is checked by the dispatcher, which keeps its step.
  testsupport::WriteFile(folder.File("cam.img"), MakePackage(0x3020, 2).bytes);
  // Set back because the load above left the step at checking, which would hide whether the next
  // load changes it.
  job.m_nStep = FWSTEP_REQUESTED;
  // The package of model 0x3020 is taken although the target passed is 0x4D10: the rules of this
  // reader do not follow the target's model.
  EXPECT_EQ(package.Load(folder.File("cam.img"), GetPackageRules(PackageReader::kCameraDfu, 0x4D10), &job),
            PackageFailure::kNone);
  EXPECT_EQ(job.m_nStep, FWSTEP_REQUESTED);
}

TEST(Md5Test, KnownDigestsOfBytesAndFiles) {
  auto hex = [](const Md5Digest& d) {
    std::string s;
    char buf[3];
    for (auto b : d) {
      // Two digits with a leading zero for each byte, so a digest always comes out as 32
      // characters. The buffer has room for the two digits and the closing NUL.
      std::snprintf(buf, sizeof buf, "%02x", b);
      s += buf;
    }
    return s;
  };
  const std::string abc = "abc";
  EXPECT_EQ(hex(ComputeMd5(reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size())),
            "900150983cd24fb0d6963f7d28e17f72");
  // A null pointer is accepted when the length is 0. A package part without bytes must carry this
  // same digest.
  EXPECT_EQ(hex(ComputeMd5(nullptr, 0)), "d41d8cd98f00b204e9800998ecf8427e");

  testsupport::TempDataFolder folder;
  const std::string big = PatternBytes(3 << 20, 5);  // spans several read blocks
  testsupport::WriteFile(folder.File("big.bin"), big);
  Md5Digest digest{};
  ASSERT_TRUE(ComputeFileMd5(folder.File("big.bin"), digest));
  EXPECT_EQ(digest, testsupport::Md5Of(big));
  // The return value is the only sign of failure to go by; digest must not be used after a false.
  EXPECT_FALSE(ComputeFileMd5(folder.File("none.bin"), digest));
}

// A read-back is of one opening of the file: its size is that of the file
// it read, not of another file put at its name once the read has ended.
TEST(Md5Test, AReadBackIsOfTheFileItRead) {
  // The file layer of a medium where, once a file has been read, another
  // takes its name.
  class ReplacedAfterRead final : public platform::IFileReads {
   public:
    explicit ReplacedAfterRead(std::filesystem::path other) : m_other(std::move(other)) {}
    // Does the real read first and only then renames the other file over the name, so the bytes
    // passed to onBlock and the size in pSize belong to the first file.
    bool ReadFile(const std::filesystem::path& file, const Block& onBlock, std::int64_t* pSize) override {
      const bool bRead = platform::RealFileReads()->ReadFile(file, onBlock, pSize);
      std::filesystem::rename(m_other, file);
      return bRead;
    }
    // Looks the name up afresh. Asked after a read, it would report the 7 bytes of the other file,
    // which is how a separate size query would give itself away.
    std::int64_t FileSize(const std::filesystem::path& file) override {
      return platform::RealFileReads()->FileSize(file);
    }

   private:
    std::filesystem::path m_other;
  };
  testsupport::TempDataFolder folder;
  const std::string written = PatternBytes(5000, 3);
  testsupport::WriteFile(folder.File("part.bin"), written);
  testsupport::WriteFile(folder.File("other.bin"), "seven b");
  ReplacedAfterRead files(folder.File("other.bin"));
  platform::Layers layers;
  layers.files = &files;
  // Declared after files and layers, so it is destroyed before them and the program does not go on
  // using a file layer that is gone.
  platform::ScopedLayers scoped(layers);

  const FileReadBack back = ReadBackFile(folder.File("part.bin"));
  EXPECT_TRUE(back.bRead);
  // 5000 and not 7: size and digest must both come from the one opening that ReadFile made.
  EXPECT_EQ(back.nSize, 5000);
  EXPECT_EQ(back.digest, testsupport::Md5Of(written));
  EXPECT_EQ(std::filesystem::file_size(folder.File("part.bin")), 7u) << "the other file took its name";
}

}  // namespace

namespace {

// The camera's two images go into the data folder, and nowhere without
// one: not into the current folder, not through another user's way.
TEST(CameraPackage, ItsImagesGoIntoTheDataFolderAndNowhereWithoutOne) {
  testsupport::TempDataFolder data;
  // The package lies beside the data folder and not in it, so the folder holds nothing but the two
  // images and can be tested for emptiness below.
  const std::filesystem::path package = data.Path().parent_path() / "camera.img";
  testsupport::WriteFile(package, MakePackage(0x3020, 2).bytes);
  const CameraImages images = GetCameraImagePaths();
  ASSERT_EQ(ExtractCameraPackage(package, images), CameraExtraction::kDone);
  EXPECT_TRUE(std::filesystem::is_regular_file(images.dfu));
  EXPECT_TRUE(std::filesystem::is_regular_file(images.card));
  EXPECT_EQ(images.dfu.parent_path(), data.Path());

  // Skipping returns from the test at this point. What was checked above still counts; only the
  // part about another user's folder needs root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the data folder to another user";
  // The images are removed so that an empty folder afterwards proves that nothing was written. The
  // paths in images are kept for the last attempt.
  std::filesystem::remove(images.dfu);
  std::filesystem::remove(images.card);
  // Root could still write into the folder after this, so a refusal from here on comes from the
  // check of its owner and not from file permissions.
  ASSERT_EQ(::chown(data.Path().c_str(), 4242, 4242), 0);
  const CameraImages none = GetCameraImagePaths();
  EXPECT_TRUE(none.dfu.empty());
  EXPECT_TRUE(none.card.empty());
  // Empty paths stand for having no data folder, and extraction reports that it cannot write
  // instead of choosing another place.
  EXPECT_EQ(ExtractCameraPackage(package, none), CameraExtraction::kCannotWrite);
  // The bare file name is looked up in the current folder, where an image would land if the folder
  // part had simply been dropped.
  EXPECT_FALSE(std::filesystem::exists(images.dfu.filename()));
  EXPECT_TRUE(std::filesystem::is_empty(data.Path()));
  // Paths given on another user's way: not written either.
  EXPECT_EQ(ExtractCameraPackage(package, images), CameraExtraction::kCannotWrite);
  // Valid-looking paths are not enough: the owner of the folder counts at the time of writing too,
  // and not even an empty or partial image may be left there.
  EXPECT_TRUE(std::filesystem::is_empty(data.Path()));
}

}  // namespace
