#include "firmware/DfuFileCheck.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>
#include <unistd.h>
#include <vector>

#include "firmware/FirmwarePackage.h"
#include "platform/FileReads.h"
#include "text/TextUtil.h"

namespace {

constexpr int kPartnerBaseModel = 0x5060;
constexpr int kPartnerModel = 0x5011;
constexpr int kPartnerDfuProductId = 0xD011;

// Identity written into a partner-variant device: model key, product id in
// normal and in firmware-management mode, and its name.
constexpr std::uint16_t kKeyAddress = 0x0001;
constexpr std::uint16_t kKeyModel = 0x02A3;
constexpr std::uint16_t kKeyProductId = 0x02BF;
constexpr std::uint16_t kKeyDfuProductId = 0x02CB;
constexpr std::uint16_t kKeyName = 0x02C2;
constexpr std::string_view kPartnerName = "Thud Audio Tevlo";

struct SiblingRow {
  int nModel;
  int nSibling;
};
constexpr std::array<SiblingRow, 12> kSiblings = {{
    {0x4D05, 0x4D35}, {0x4D55, 0x4D35},
    {0x4D10, 0x4D30}, {0x4D40, 0x4D30},
    {0x4D45, 0x4D15}, {0x4D65, 0x4D15},
    {0x4D50, 0x4D20},
    {0x5010, 0x5061}, {0x5060, 0x5061},
    {0x5020, 0x5070},
    {0x5030, 0x5080},
    {0x5050, 0x5040},
}};

// The first kDfuHeaderBytes bytes of the file, read at once; nothing but a
// plain file is read.
bool ReadHeader(const std::filesystem::path& path, std::vector<char>& header) {
  if (CountFileBytes(path) < std::int64_t(kDfuHeaderBytes)) return false;
  const int fd = platform::OpenPlainFile(path);
  if (fd < 0) return false;
  std::string bytes;
  const bool bRead = platform::ReadUpTo(fd, kDfuHeaderBytes, bytes);
  ::close(fd);
  header.assign(bytes.begin(), bytes.end());
  return bRead && header.size() == kDfuHeaderBytes;
}

// Whether the header carries exactly this tag: the tag's length of text at
// offset 16, trimmed at both ends. Files of the Korvan line have a blank
// before the tag; for them the tag may also follow that blank.
bool CarriesTag(const std::vector<char>& header, const std::string& tag) {
  auto textAt = [&](std::size_t offset) {
    if (offset >= header.size()) return std::string_view();
    std::size_t length = std::min(tag.size(), header.size() - offset);
    return TrimBlanks(std::string_view(header.data() + offset, length));
  };
  if (textAt(kDfuTagOffset) == tag) return true;
  return header[kDfuTagOffset] == ' ' && std::string_view(tag).starts_with("Korvan") && textAt(kDfuTagOffset + 1) == tag;
}

std::vector<std::uint8_t> Word(std::uint16_t value) {
  return {std::uint8_t(value & 0xFF), std::uint8_t(value >> 8)};
}

std::vector<std::uint8_t> Utf16Name(std::string_view ascii) {
  std::vector<std::uint8_t> bytes;
  for (char c : ascii) {
    bytes.push_back(std::uint8_t(c));
    bytes.push_back(0);
  }
  return bytes;
}

// Whether the header carries the partner variant's tag.
bool CarriesPartnerTag(const std::vector<char>& header, const std::function<std::string(int nModel)>& compactName) {
  const std::string partnerName = compactName(kPartnerModel);
  return !partnerName.empty() && CarriesTag(header, MakeDfuModelTag(partnerName, kPartnerModel));
}

enum class PartnerVariant { kNo, kYes, kUnanswered };

// Whether a 0x5060 device is to become the partner variant: the file is the
// variant's and the recognised unit's address lies in the variant's
// batch; kUnanswered when the device could not be asked. Reads only.
PartnerVariant IsPartnerVariantDevice(const std::vector<char>& header, const DfuCheckServices& services) {
  if (services.pStore == nullptr || !services.isPartnerAddress) return PartnerVariant::kNo;
  if (!CarriesPartnerTag(header, services.compactName)) return PartnerVariant::kNo;
  std::unique_ptr<IPersistentStore> device = services.pStore->ConnectUnit();
  if (!device) return PartnerVariant::kUnanswered;
  std::array<std::uint8_t, 8> address{};
  if (!device->ReadKey(kKeyAddress, address.data(), address.size())) {
    return device->ReadLeftUnanswered() ? PartnerVariant::kUnanswered : PartnerVariant::kNo;
  }
  char lap[8];
  std::snprintf(lap, sizeof lap, "%02X%02X%02X", address[0], address[3], address[2]);
  return services.isPartnerAddress(lap) ? PartnerVariant::kYes : PartnerVariant::kNo;
}

// The check of a header read from the request's file.
DfuCheckResult CheckHeader(const std::vector<char>& header, const DfuCheckRequest& request,
                           const DfuCheckServices& services);

}  // namespace

std::string MakeDfuModelTag(const std::string& compactName, int nCode) {
  char code[16];
  std::snprintf(code, sizeof code, "%04X", unsigned(nCode));
  return compactName + "#" + code;
}

std::vector<StoreKeyWrite> PartnerVariantKeys() {
  std::vector<StoreKeyWrite> keys(4);
  keys[0].key = kKeyModel;
  keys[0].value = Word(kPartnerModel);
  keys[1].key = kKeyProductId;
  keys[1].value = Word(kPartnerModel);
  keys[2].key = kKeyDfuProductId;
  keys[2].value = Word(kPartnerDfuProductId);
  keys[3].key = kKeyName;
  keys[3].value = Utf16Name(kPartnerName);
  keys[3].bAnyLength = true;
  return keys;
}

int PartnerVariantProductId() { return kPartnerModel; }

int GetDfuSiblingModel(int nProfileModel) {
  for (const SiblingRow& row : kSiblings) {
    if (row.nModel == nProfileModel) return row.nSibling;
  }
  return 0;
}

DfuCheckResult CheckDfuFile(const DfuCheckRequest& request, const DfuCheckServices& services) {
  std::vector<char> header;
  if (!services.compactName || !ReadHeader(request.path, header)) return DfuCheckResult::kRefused;
  return CheckHeader(header, request, services);
}

namespace {

DfuCheckResult CheckHeader(const std::vector<char>& header, const DfuCheckRequest& request,
                           const DfuCheckServices& services) {
  const std::string name = services.compactName(request.nProfileModel);
  if (name.empty()) return DfuCheckResult::kRefused;

  int nCode = request.nProfileModel;
  if (nCode == 0x4D45 || nCode == 0x4D65 || nCode == 0x5050) nCode = request.nDeviceTarget;

  if (CarriesTag(header, MakeDfuModelTag(name, nCode))) return DfuCheckResult::kAccepted;

  if (request.nDeviceTarget == kPartnerBaseModel) {
    switch (IsPartnerVariantDevice(header, services)) {
      case PartnerVariant::kYes: return DfuCheckResult::kAcceptedAsPartner;
      case PartnerVariant::kUnanswered: return DfuCheckResult::kUnanswered;
      case PartnerVariant::kNo: break;
    }
  }

  // A sibling's file keeps the device's own compact name; only the code
  // differs.
  const int nSibling = GetDfuSiblingModel(request.nProfileModel);
  if (nSibling != 0) {
    if (CarriesTag(header, MakeDfuModelTag(name, nSibling))) return DfuCheckResult::kAccepted;
    if ((request.nProfileModel == 0x5010 || request.nProfileModel == 0x5060) &&
        CarriesTag(header, MakeDfuModelTag(name, 0x5060))) {
      return DfuCheckResult::kAccepted;
    }
  }
  return DfuCheckResult::kRefused;
}

}  // namespace

bool IsDfuFileOfModel(const DfuCheckRequest& request, const std::function<std::string(int nModel)>& compactName) {
  std::vector<char> header;
  if (!compactName || !ReadHeader(request.path, header)) return false;
  DfuCheckServices services;
  services.compactName = compactName;
  if (CheckHeader(header, request, services) == DfuCheckResult::kAccepted) return true;
  return request.nDeviceTarget == kPartnerBaseModel && CarriesPartnerTag(header, compactName);
}
