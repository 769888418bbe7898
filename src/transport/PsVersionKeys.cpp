#include "transport/PsVersionKeys.h"

#include <algorithm>
#include <span>

#include "platform/DfuEngine.h"
#include "transport/PsAccess.h"
#include "transport/PsSettings.h"

namespace {

constexpr int kCameraModel = 0x3020;
// A 3.2 in 0x02A4 is kept whatever 0x0293 holds.
constexpr int kVersionKeptOverAlternative = 32;
// The versions of 0x0293 that replace the one in 0x02A4.
constexpr int kAlternativeFrom = 4;
constexpr int kAlternativeTo = 31;

struct DefaultVersionRow {
  int version;
  std::span<const std::uint16_t> models;
};

constexpr std::uint16_t kDefault10[] = {0x2010, 0x2020, 0x2110, 0x2120, 0x2310, 0x3010, 0x4010, 0x4020, 0x4021,
                                        0x4030, 0x4040, 0x4110, 0x4111, 0x4112, 0x4113, 0x4120, 0x4D05, 0x4D21,
                                        0x4D75, 0x4D85, 0x5011, 0x5210, 0x5310, 0x6000, 0x6110, 0x6111, 0x6120,
                                        0x6121, 0x6420, 0x6430, 0x6440, 0x6450, 0x6460, 0x6470, 0x6480, 0x6490};
constexpr std::uint16_t kDefault12[] = {0x2011, 0x2210, 0x4D15, 0x4D35, 0x4D45};
constexpr std::uint16_t kDefault20[] = {0x4D55, 0x4D65};
constexpr std::uint16_t kDefault32[] = {0x5010};
constexpr std::uint16_t kDefault33[] = {0x5020};
constexpr std::uint16_t kDefault41[] = {0x5030};
constexpr std::uint16_t kDefault42[] = {0x4D20, 0x5040, 0x5050, 0x5060, 0x5070, 0x5080};
constexpr std::uint16_t kDefault50[] = {0x4D50};
constexpr std::uint16_t kDefault52[] = {0x5061};

constexpr DefaultVersionRow kDefaultVersions[] = {
    {10, kDefault10}, {12, kDefault12}, {20, kDefault20}, {32, kDefault32}, {33, kDefault33},
    {41, kDefault41}, {42, kDefault42}, {50, kDefault50}, {52, kDefault52},
};

// The models that may keep their version in the alternative key (0x0293):
// the version taken when neither key answers; 0 for every other model.
int GetAlternativeKeyFallback(int nModel) {
  switch (nModel) {
    case 0x4D10: return 30;
    case 0x4D30: return 42;
    case 0x4D40: return 43;
    default: return 0;
  }
}

// The firmware version number (major * 10 + minor) a model is taken to have
// when its version key gives none; 0 for a model without one.
int GetDefaultPsVersion(int nModel) {
  for (const DefaultVersionRow& row : kDefaultVersions) {
    if (std::find(row.models.begin(), row.models.end(), nModel) != row.models.end()) return row.version;
  }
  return 0;
}

PsKeyRead ReadKey(CPsStore& store, std::uint16_t nKey) {
  PsKeyRead read;
  platform::DfuResult result;
  if (store.ReadBytes(nKey, read.bytes, &result)) {
    read.answer = PsKeyAnswer::kValue;
  } else if (IsMissingKey(result)) {
    read.answer = PsKeyAnswer::kMissing;
  } else if (IsUnanswered(result)) {
    read.answer = PsKeyAnswer::kUnanswered;
  } else {
    read.answer = PsKeyAnswer::kRefused;
  }
  return read;
}

}  // namespace

bool SameVersionKeys(const PsVersionKeys& a, const PsVersionKeys& b) {
  const auto same = [](const PsKeyRead& x, const PsKeyRead& y) {
    return x.answer == y.answer && (x.answer != PsKeyAnswer::kValue || x.bytes == y.bytes);
  };
  return same(a.version, b.version) && same(a.alternative, b.alternative);
}

PsVersion DecidePsVersion(int nModel, const PsVersionKeys& keys) {
  PsVersion v;
  const bool bVersionRead = keys.version.answer == PsKeyAnswer::kValue;
  const std::array<std::uint8_t, 4>& b = keys.version.bytes;
  // No such key is the firmware's answer; a refusal, or no answer, is not.
  v.bSaid = bVersionRead || keys.version.answer == PsKeyAnswer::kMissing;
  if (nModel == kCameraModel) {
    v.bKeptInVersionKey = bVersionRead;
    if (bVersionRead) {
      v.major = b[3];
      v.minor = b[2];
      v.secondaryType = b[1];
      v.secondary = b[0];
    } else {
      v.major = 1;
      v.minor = 0;
      v.secondaryType = 1;
      v.secondary = 0;
    }
    return v;
  }

  const int nFallback = GetAlternativeKeyFallback(nModel);
  const bool bAlternativeRead = nFallback != 0 && keys.alternative.answer == PsKeyAnswer::kValue;
  const int w = keys.alternative.bytes[0];
  const bool bAlternativeWins = w >= kAlternativeFrom && w <= kAlternativeTo;
  int n = 0;
  if (bVersionRead && b[0] != 0) {
    n = b[0];
    v.secondaryType = b[3];
    v.secondary = b[2];
    v.bKeptInVersionKey = true;
    if (bAlternativeRead) {
      v.secondaryType = 0;
      v.secondary = 0;
      if (n != kVersionKeptOverAlternative && bAlternativeWins) {
        n = w;
        v.bClearVersionKey = true;
        v.bKeptInVersionKey = false;
      }
    }
  } else if (nFallback != 0) {
    // A cleared key (b0 is 0) gives no version of its own: the alternative
    // key decides, or the model's fallback where that is not kept.
    if (bAlternativeRead) {
      n = w;
      v.bClearVersionKey = bAlternativeWins;
      v.bSaid = true;
    } else {
      n = nFallback;
      v.bSaid = v.bSaid && keys.alternative.answer == PsKeyAnswer::kMissing;
    }
  } else {
    n = GetDefaultPsVersion(nModel);
  }
  v.major = n / 10;
  v.minor = n % 10;
  return v;
}

PsVersionKeys ReadPsVersionKeys(CPsStore& store, int nModel) {
  PsVersionKeys keys;
  keys.version = ReadKey(store, kPsKeyVersion);
  if (keys.version.answer == PsKeyAnswer::kUnanswered) return keys;
  // Not asked: the model keeps no such key.
  keys.alternative.answer = PsKeyAnswer::kMissing;
  if (GetAlternativeKeyFallback(nModel) != 0) keys.alternative = ReadKey(store, kPsKeyVersionAlt);
  return keys;
}
