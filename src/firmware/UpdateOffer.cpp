/*
 * Decides whether the firmware on the update server is newer than the device's, and writes both
 * versions and the page's latest-version label as text. ShouldOfferUpdate first demands a version
 * from the server and one from the device, then lets IsServerVersionNewer apply the rules of the
 * model. The formatters share ServerVersionSuffix and one order for the four-number camera, so
 * both versions read alike. LatestVersionLabel turns the state of the server query into a single
 * text.
 */
#include "firmware/UpdateOffer.h"

#include <algorithm>
#include <iterator>

#include "device/Version.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/UpdatePageTexts.h"
#include "text/Format.h"

namespace {

constexpr int kFourNumberCamera = 0x3020;
constexpr int kPartnerModel = 0x5060;

// Sorted.
constexpr int kNumberedUpdateModels[] = {
    0x3052, 0x3072, 0x3082, 0x3085, 0x3110, 0x3112, 0x3114, 0x3116, 0x3118, 0x3124, 0x3126, 0x3127,
    0x3128, 0x3130, 0x3132, 0x3134, 0x3136, 0x3140, 0x3142, 0x3144, 0x3146, 0x3148, 0x3150, 0x3152,
    0x3154, 0x3156, 0x3162, 0x3170, 0x3210, 0x3211, 0x3212, 0x3213, 0x3214, 0x3215, 0x3216, 0x3217,
    0x3218, 0x3221, 0x3232, 0x3240, 0x3260, 0x3264, 0x3320, 0x3340, 0x3341, 0x3350, 0x3360, 0x3370,
    0x3400, 0x3900, 0x4023, 0x4D06, 0x4D16, 0x4D76, 0x4D86, 0x5440, 0x5441, 0x5442, 0x5443, 0x5444,
    0x5445, 0x5552, 0x5553, 0x5590, 0x5591, 0x5592, 0x5593, 0x5594, 0x5595, 0x6038, 0x6039, 0x6322,
    0x6461, 0x6481, 0x6491, 0x6500, 0x6510, 0x6600, 0x6610, 0x6700, 0x6800, 0x6801, 0x6802, 0x6803,
    0x6804, 0x6805, 0x6810, 0x6811, 0x6812, 0x6815, 0x6900,
};
// The count catches an entry lost or added by accident, but not one out of order. The binary
// search below needs ascending values and could miss models otherwise.
static_assert(std::size(kNumberedUpdateModels) == 91);

std::string Num(int n) { return std::to_string(n); }

std::string FourNumbers(int a, int b, int c, int d) { return Num(a) + "." + Num(b) + "." + Num(c) + "." + Num(d); }

}  // namespace

bool IsNumberedUpdateModel(int nTarget) {
  return std::binary_search(std::begin(kNumberedUpdateModels), std::end(kNumberedUpdateModels), nTarget);
}

bool IsServerVersionNewer(int nTarget, const FirmwareVersion& device, const FirmwareVersion& server,
                          std::optional<bool> bPartnerAddress) {
  if (nTarget == kFourNumberCamera) {
    return CompareVersion4(device[0], device[1], device[2], device[3], server[0], server[1], server[2], server[3],
                           true) < 0;
  }
  // Negative when the device's major.minor is the older one, 0 when both are equal. The secondary
  // numbers below count only at 0.
  const int c = CompareVersionPair(device[0], device[1], server[0], server[1]);
  const int t = device[2];
  const int s = device[3];
  const int n = server[3];
  if (nTarget == kPartnerModel) {
    if (!bPartnerAddress.has_value()) return false;
    // An address outside the batch falls through to the ordinary rules.
    if (*bPartnerAddress) return true;
  }
  // A release candidate gives way to the server's version at the same major.minor, whatever its
  // number: 2.4rc3 is older than 2.4.
  if (t == 1) return c <= 0;
  // Without type 2 the device's own number is ignored: {2,4,0,7} is older than a server 2.4 with
  // number 1. With type 2 the next line compares both numbers, so 3 is older than 5, but 5 is not
  // older than 5.
  if (IsNumberedUpdateModel(nTarget) && t != 2) return c < 0 || (c == 0 && n > 0);
  return c < 0 || (c == 0 && s < n);
}

bool ShouldOfferUpdate(int nTarget, const std::optional<FirmwareVersion>& device, const FirmwareVersion& server,
                       std::optional<bool> bPartnerAddress) {
  const bool bServerVersion = std::any_of(server.begin(), server.end(), [](int v) { return v != 0; });
  return bServerVersion && device && IsServerVersionNewer(nTarget, *device, server, bPartnerAddress);
}

std::string ServerVersionSuffix(int nTarget, int nSecondaryNumber) {
  if (nSecondaryNumber != 0) return "." + Num(nSecondaryNumber);
  if (nTarget == 0x5345 || nTarget == 0x5346) return ".0";
  return {};
}

std::string FormatServerVersion(int nTarget, const FirmwareVersion& v) {
  // Stored {1,2,3,4} is written as 3.4.1.2.
  if (nTarget == kFourNumberCamera) return FourNumbers(v[2], v[3], v[0], v[1]);
  return Num(v[0]) + "." + Num(v[1]) + ServerVersionSuffix(nTarget, v[3]);
}

std::string FormatDeviceVersion(int nTarget, const FirmwareVersion& v) {
  if (nTarget == kFourNumberCamera) return FourNumbers(v[2], v[3], v[0], v[1]);
  const std::string pair = Num(v[0]) + "." + Num(v[1]);
  switch (v[2]) {
    // {2,4,1,3} gives 2.4rc3 and {2,4,1,0} gives 2.4rc.
    case 1: return pair + "rc" + (v[3] != 0 ? Num(v[3]) : std::string());
    case 2: return pair + ServerVersionSuffix(nTarget, v[3]);
    default: return pair;
  }
}

std::string FormatLatestVersionLabel(int nTarget, const FirmwareVersion& server, bool bVariants,
                                     const std::string& serverFile, int nLanguage) {
  std::string label =
      GetStrLatestVersion(nLanguage) + LabelSeparator(nLanguage) + "v" + FormatServerVersion(nTarget, server);
  if (!bVariants) label += " (" + serverFile + ")";
  return label;
}

std::string LatestVersionLabel(const std::optional<ServerListOutcome>& index, int nTarget,
                               const FirmwareVersion& server, bool bVariants, const std::string& serverFile,
                               int nLanguage) {
  // This check has to come first, because the next one dereferences index.
  if (!index) return GetStrCheckingServer(nLanguage);
  // What the server said, every sentence closed as the status line below
  // closes it.
  if (index->Failed()) return ServerListFailureText(*index, nLanguage);
  // The same test as in ShouldOfferUpdate, so a server version of four zeros gives this sentence
  // and no offer.
  const bool bServerVersion = std::any_of(server.begin(), server.end(), [](int v) { return v != 0; });
  if (!bServerVersion) return EndSentence(GetStrNoFirmwareForModel(nLanguage), nLanguage);
  return FormatLatestVersionLabel(nTarget, server, bVariants, serverFile, nLanguage);
}
