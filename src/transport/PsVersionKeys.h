#pragma once
// The firmware version a BlueCore device's persistent store gives, as one
// rule: identification forms the device's version with it, and every check
// that compares a connected device with the one identified (before an
// update, before a settings write) forms the version it compares with it,
// so the same keys always give the same version.

#include <array>
#include <cstdint>

class CPsStore;

// How the device answered the read of one key.
enum class PsKeyAnswer {
  kValue,       // the key's bytes
  kMissing,     // "no such key": the firmware keeps none
  kRefused,     // the device answered, but not with the value
  kUnanswered,  // no answer at all; also a key not asked after such a read
};

struct PsKeyRead {
  PsKeyAnswer answer = PsKeyAnswer::kUnanswered;
  std::array<std::uint8_t, 4> bytes{};  // b0..b3, meaningful with kValue only
};

// The version keys of one device: 0x02A4, and 0x0293 of the models that
// may keep their version there (0x4D10, 0x4D30, 0x4D40).
struct PsVersionKeys {
  PsKeyRead version;      // 0x02A4
  PsKeyRead alternative;  // 0x0293
  // A read got no answer: the device has stopped answering.
  bool Unanswered() const {
    return version.answer == PsKeyAnswer::kUnanswered || alternative.answer == PsKeyAnswer::kUnanswered;
  }
};

// Whether two reads of the version keys found them alike, byte for byte:
// each key with the same answer, and a value with the same bytes.
bool SameVersionKeys(const PsVersionKeys& a, const PsVersionKeys& b);

struct PsVersion {
  int major = 0;
  int minor = 0;
  int secondaryType = 0;
  int secondary = 0;
  // The numbers are what the device said: its keys, a cleared key (the
  // version of firmware that keeps no number there), or "no such key" (the
  // version of firmware that keeps none). Not so where the fallback stands
  // for a read the device refused or left unanswered.
  bool bSaid = false;
  // The numbers are the ones the running firmware keeps in 0x02A4: a first
  // byte other than 0 that 0x0293 does not replace (the camera: its four
  // numbers). Only such a version tells one firmware of the model from
  // another. A version from 0x0293, from a cleared 0x02A4 or from the
  // model's default or fallback does not: firmware that keeps no number in
  // 0x02A4 leaves both keys as they are, whether or not it is the firmware
  // they were read under.
  bool bKeptInVersionKey = false;
  // The version came from 0x0293 while 0x02A4 holds another: identification
  // clears 0x02A4. The keys give the same version once it is cleared.
  bool bClearVersionKey = false;
};

// The version the keys give for a device of nModel:
// - the camera 0x3020: 0x02A4 as major b3, minor b2, secondary type b1 and
//   number b0; 1.0 with secondary 1, 0 when the key cannot be read;
// - every other model: b0 of 0x02A4 as major * 10 + minor, the secondary
//   type b3 and number b2. The models with an alternative key take it into
//   account: where it is read, the secondary numbers are cleared and, unless
//   0x02A4 says 3.2, a b0 from 4 to 31 replaces the version (0x02A4 to be
//   cleared). Where 0x02A4 gives no version (unreadable, or b0 is 0: the key
//   has been cleared), the alternative key's b0 is the version (0x02A4 to be
//   cleared for 4 to 31), or when that cannot be read either the model's
//   fallback (0x4D10: 3.0, 0x4D30: 4.2, 0x4D40: 4.3); other models take
//   their default version (0.0 for a model without one).
// Keys not read with a value count as not read; the alternative key is
// looked at only for the models that have one.
PsVersion DecidePsVersion(int nModel, const PsVersionKeys& keys);

// Reads the version keys of a connected device of nModel: 0x02A4, then
// 0x0293 for the models that have it. Nothing further is asked once a read
// has got no answer.
PsVersionKeys ReadPsVersionKeys(CPsStore& store, int nModel);
