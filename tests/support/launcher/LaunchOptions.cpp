/*
 * Turns the launcher's command line into a LaunchOptions value and supplies the help text and
 * small version helpers that go with it. ParseLaunchOptions walks the arguments with one index and
 * looks each name up in a table of handlers, which read their values through shared lambdas and
 * write into the options being built. Device options go to the device given last, so --device has
 * to come before them. The text parsers above it return nullopt on bad input, which a handler
 * turns into a message naming the option and its value. The first mistake ends the parse without a
 * result, and combinations that exclude each other are checked once all arguments are read.
 */
#include "launcher/LaunchOptions.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "text/Language.h"
#include "text/TextCatalog.h"

namespace launcher {

namespace {

// Keeps empty parts, so the result has at least one entry: "" gives one empty part, "1,,2" gives
// three and "1," gives two. The callers count on this, to refuse an empty word or to read an empty
// entry as a preset left out.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  while (true) {
    const std::string::size_type end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// A whole number in decimal, or in hexadecimal after "0x".
std::optional<long> ParseNumber(const std::string& text, bool bHexDefault = false) {
  // The prefix decides over bHexDefault: "4D15" needs the hexadecimal default, "0x4D15" reads the
  // same with either. A bare "0x" is too short to lose its prefix, so the parse stops at the x and
  // it is refused.
  std::string digits = text;
  int base = bHexDefault ? 16 : 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits = digits.substr(2);
    base = 16;
  }
  // An empty entry of a list is no number rather than 0; ParseWords refuses "1,,2" because of
  // this.
  if (digits.empty()) return std::nullopt;
  long value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  // from_chars stops quietly at the first character it cannot use, so the end is compared as well:
  // "12a" would otherwise pass as 12. A value too large for long comes back in ec, and a minus
  // sign is accepted by from_chars, hence the test for negatives.
  if (ec != std::errc() || end != digits.data() + digits.size() || value < 0) return std::nullopt;
  return value;
}

// Range 0 to 65535, decimal unless prefixed: "0xFFFF" passes and "65536" does not. The check comes
// before the cast, which would otherwise wrap 65536 to 0.
std::optional<std::uint16_t> ParseWord(const std::string& text) {
  const std::optional<long> value = ParseNumber(text);
  if (!value || *value > 0xFFFF) return std::nullopt;
  return std::uint16_t(*value);
}

// One bad part refuses the whole list. Since Split gives at least one part and an empty part is no
// word, a list that is returned holds at least one word: "1,0x10" gives 1 and 16, "" gives
// nullopt.
std::optional<std::vector<std::uint16_t>> ParseWords(const std::string& text) {
  std::vector<std::uint16_t> words;
  for (const std::string& part : Split(text, ',')) {
    const std::optional<std::uint16_t> word = ParseWord(part);
    if (!word) return std::nullopt;
    words.push_back(*word);
  }
  return words;
}

// Needs exactly two numbers of 0 to 255, so "4" and "4.2.1" are refused. The minor part is a whole
// number and not a decimal fraction: "4.10" is minor 10, later than "4.9".
std::optional<Version> ParseVersion(const std::string& text) {
  const std::vector<std::string> parts = Split(text, '.');
  if (parts.size() != 2) return std::nullopt;
  const std::optional<long> major = ParseNumber(parts[0]);
  const std::optional<long> minor = ParseNumber(parts[1]);
  if (!major || !minor || *major > 255 || *minor > 255) return std::nullopt;
  return Version{int(*major), int(*minor)};
}

// A frequency in MHz ("87.5", "101.75") in units of 10 kHz; "" or "0" for an
// empty preset.
std::optional<int> ParseFrequency(const std::string& text) {
  // Only these two spellings mean an empty preset; "0.0" goes on to the range test below and is
  // refused there.
  if (text.empty() || text == "0") return 0;
  char* end = nullptr;
  const double mhz = std::strtod(text.c_str(), &end);
  // The first two tests refuse text without a number and text with something after it. Writing the
  // lower bound as !(mhz > 0.0) also catches NaN, which strtod accepts and which fails every
  // ordered comparison; infinity falls to the upper bound.
  if (end == text.c_str() || *end != '\0' || !(mhz > 0.0) || mhz > 200.0) return std::nullopt;
  // Rounds because a decimal fraction is seldom exact in binary: 0.29 times 100 comes out just
  // below 29 and a plain cast would give 28. "101.75" becomes 10175.
  return int(std::lround(mhz * 100.0));
}

// The result is the index that UiLanguageCode takes, not the code itself. The match is exact, so
// "EN" does not stand for "en".
std::optional<int> ParseLanguage(const std::string& text) {
  for (int i = 0; i < kUiLanguageCount; ++i) {
    if (text == UiLanguageCode(i)) return i;
  }
  return std::nullopt;
}

// The faults by the names --fault gives them; no-reply and link-error take
// a count after a colon.
struct FaultWord {
  const char* name;
  DeviceFault fault;
  // The DeviceOptions field that receives the number after the colon; null for a fault that takes
  // no count.
  int DeviceOptions::*count;
};

// Read in both directions, by ParseFault from name to fault and by FaultName back. The names also
// stand in the error message of --fault and in the usage text, which have to be changed by hand
// along with this table.
constexpr FaultWord kFaultWords[] = {
    {"permission-denied", DeviceFault::kPermissionDenied, nullptr},
    {"no-reply", DeviceFault::kNoReply, &DeviceOptions::nRepliesBeforeSilence},
    {"link-error", DeviceFault::kLinkError, &DeviceOptions::nRequestsBeforeLinkError},
    {"disconnect-during-update", DeviceFault::kDisconnectDuringUpdate, nullptr},
    {"replaced-after-update", DeviceFault::kReplacedAfterUpdate, nullptr},
    {"keeps-no-version", DeviceFault::kKeepsNoVersion, nullptr},
    {"refuses-address", DeviceFault::kRefusesAddress, nullptr},
    {"keeps-broken-transfer", DeviceFault::kKeepsBrokenTransfer, nullptr},
    {"silent-at-update", DeviceFault::kSilentAtUpdate, nullptr},
};

// A fault; "no-reply:N" also gives the requests answered before the silence,
// "link-error:N" those that go through before the link fails.
std::optional<DeviceFault> ParseFault(const std::string& text, DeviceOptions& d) {
  // Writes to d only when a fault with a count matches; adding the fault to the device's list is
  // left to the caller.
  for (const FaultWord& w : kFaultWords) {
    const std::string name = w.name;
    if (text == name) {
      // The bare name means a count of 0, so "no-reply" is silent from the first request on.
      // Setting it here also replaces the count of an earlier "no-reply:5" on the same device.
      if (w.count != nullptr) d.*w.count = 0;
      return w.fault;
    }
    // The colon is part of the comparison, so a longer word that merely starts with the name does
    // not match. A count on a fault that takes none, as in "permission-denied:3", matches no row
    // and ends in nullopt.
    if (w.count == nullptr || text.compare(0, name.size() + 1, name + ":") != 0) continue;
    const std::optional<long> n = ParseNumber(text.substr(name.size() + 1));
    // "no-reply:" leaves an empty number and is refused, not read as 0. The upper bound keeps the
    // value well inside int for the cast below.
    if (!n || *n > 1000000) return std::nullopt;
    d.*w.count = int(*n);
    return w.fault;
  }
  return std::nullopt;
}

// "WHAT=ANSWER" of --server-answer.
std::optional<ServerAnswerOption> ParseServerAnswer(const std::string& text) {
  using Files = ServerAnswerOption::Files;
  using Body = ServerAnswerOption::Body;
  // Splits at the first equals sign: "index=404" gives the files "index" and the answer "404".
  const std::string::size_type equals = text.find('=');
  if (equals == std::string::npos) return std::nullopt;
  const std::string what = text.substr(0, equals);
  const std::string answer = text.substr(equals + 1);
  // Value-initialized because only one of body and nStatus is set below; the other keeps its
  // initial value.
  ServerAnswerOption option{};
  if (what == "index") option.files = Files::kIndex;
  else if (what == "firmware") option.files = Files::kFirmware;
  else if (what == "backup") option.files = Files::kBackup;
  else if (what == "installer") option.files = Files::kInstaller;
  else return std::nullopt;
  if (answer == "empty") option.body = Body::kEmpty;
  else if (answer == "html") option.body = Body::kHtml;
  else if (answer == "garbage") option.body = Body::kGarbage;
  else if (answer == "truncated") option.body = Body::kTruncated;
  else if (answer == "cut") option.body = Body::kCut;
  else if (answer == "large") option.body = Body::kLarge;
  else if (const std::optional<long> status = ParseNumber(answer); status && *status >= 300 && *status <= 599) {
    // Reached only when the answer is none of the words above and is a number from 300 to 599, so
    // a success status such as 200 is refused.
    option.nStatus = int(*status);
  } else {
    return std::nullopt;
  }
  return option;
}

}  // namespace

// Expects the arguments without the program's name, as the first entry is already looked up as an
// option. pError may be null and is written only on failure; the options read up to the mistake
// are then dropped.
std::optional<LaunchOptions> ParseLaunchOptions(const std::vector<std::string>& args, std::string* pError) {
  LaunchOptions options;
  std::string error;
  // Shared by the loop and the lambdas below. When a handler starts, i is one past the option's
  // name, and each value taken moves it on by one; the messages find their words by counting back
  // from it.
  size_t i = 0;
  // The value of the option at args[i - 1].
  auto value = [&](std::string* pValue) {
    // Takes the next argument whatever it looks like: in "--name --card" the device is named
    // "--card" and no card is added. Only the end of the list counts as a missing value.
    if (i >= args.size()) {
      error = args[i - 1] + " needs a value";
      return false;
    }
    *pValue = args[i++];
    return true;
  };
  // Points into options.devices, so it holds only until the next --device grows the vector; the
  // handlers ask for it anew each time. To be called before value(), while args[i - 1] is still
  // the option's name.
  auto device = [&]() -> DeviceOptions* {
    if (options.devices.empty()) {
      error = args[i - 1] + " describes a device: give --device first";
      return nullptr;
    }
    return &options.devices.back();
  };
  // Valid only after value() has succeeded, when the option is at i - 2 and its value at i - 1:
  // "--device zz" gives --device: not a model code "zz". The value is added at the end, which is
  // why some messages end in "in" or a colon. Returns false so that a handler can return the call
  // itself.
  auto wrong = [&](const std::string& what) {
    error = args[i - 2] + ": " + what + " \"" + args[i - 1] + "\"";
    return false;
  };

  // Each handler reads its values and reports false on a mistake.
  using Handler = std::function<bool()>;
  // A version the server lists (the server is implied).
  auto serverVersion = [&](std::optional<Version>& target) -> Handler {
    return [&] {
      std::string v;
      if (!value(&v)) return false;
      target = ParseVersion(v);
      if (!target) return wrong("not a version MAJOR.MINOR");
      // Set only once the version has parsed, so that naming a version is enough to have the
      // server without --server.
      options.bServer = true;
      return true;
    };
  };
  // How many ms slower each call on a share is (from 1 to 10000), and
  // what it implies.
  auto slowMs = [&](int& target, bool* pImplied) -> Handler {
    // pImplied is copied because the parameter is gone when the handler runs later. target may
    // stay a reference, since it refers to a field of options, which outlives the handlers.
    return [&, pImplied] {
      std::string v;
      if (!value(&v)) return false;
      int n = 0;
      const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
      // Decimal only, unlike ParseNumber: "0x10" stops at the x and is refused. Zero is refused
      // too, as the checks after the loop take a nonzero nShareSlowMs to mean that --share-slow
      // was given.
      if (ec != std::errc() || end != v.data() + v.size() || n < 1 || n > 10000) {
        return wrong("not a number of ms from 1 to 10000");
      }
      target = n;
      if (pImplied != nullptr) *pImplied = true;
      return true;
    };
  };
  // A value of the device given last.
  auto deviceValue = [&](std::function<bool(DeviceOptions& d, const std::string& v)> take) -> Handler {
    return [&, take = std::move(take)] {
      std::string v;
      DeviceOptions* d = device();
      // The device is looked for first: without one, the complaint is about the missing --device
      // even when the value is missing as well, and i still stands where device() expects it.
      if (d == nullptr || !value(&v)) return false;
      return take(*d, v);
    };
  };
  // A switch of the device given last.
  auto deviceFlag = [&](bool DeviceOptions::*flag) -> Handler {
    // flag is copied into the handler for the same reason as pImplied above; it names the field,
    // and the device is chosen only when the option is met.
    return [&, flag] {
      DeviceOptions* d = device();
      if (d == nullptr) return false;
      d->*flag = true;
      return true;
    };
  };
  // Built anew for each call, because the handlers hold references to this call's options, error
  // and i. A repeated option runs its handler again: single values are replaced, while devices,
  // faults and server answers add up.
  const std::map<std::string, Handler> handlers = {
      {"--device",
       [&] {
         std::string v;
         if (!value(&v)) return false;
         const std::optional<long> model = ParseNumber(v, true);
         // Model codes run from 1 to 0x7FFF, read as hexadecimal with or without "0x": "4D15" is
         // 19733.
         if (!model || *model == 0 || *model > 0x7FFF) return wrong("not a model code");
         // Added only after the code has passed; from here on, device options apply to this entry
         // until the next --device.
         options.devices.push_back({});
         options.devices.back().nModel = int(*model);
         return true;
       }},
      {"--version", deviceValue([&](DeviceOptions& d, const std::string& v) {
         const std::optional<Version> version = ParseVersion(v);
         if (!version) return wrong("not a version MAJOR.MINOR");
         d.version = *version;
         return true;
       })},
      {"--name", deviceValue([&](DeviceOptions& d, const std::string& v) {
         d.name = v;
         return true;
       })},
      {"--firmware-mode", deviceFlag(&DeviceOptions::bFirmwareManagement)},
      {"--speed-dial", deviceValue([&](DeviceOptions& d, const std::string& v) {
         const std::vector<std::string> numbers = Split(v, ',');
         if (numbers.size() > 3) return wrong("more than three numbers in");
         std::array<std::string, 3> dial;
         // Fewer than three numbers leave the rest of dial empty, and an empty part passes the
         // character test: ",5" sets only the second number.
         for (size_t n = 0; n < numbers.size(); ++n) {
           if (numbers[n].find_first_not_of("0123456789#*+") != std::string::npos) {
             return wrong("a number holds only 0-9, #, * and + in");
           }
           dial[n] = numbers[n];
         }
         d.speedDial = dial;
         return true;
       })},
      {"--fm", deviceValue([&](DeviceOptions& d, const std::string& v) {
         const std::string::size_type colon = v.find(':');
         // Without a colon, substr takes the whole text, so "--fm 2" sets the region alone and
         // leaves the presets untouched.
         const std::optional<long> region = ParseNumber(v.substr(0, colon));
         if (!region || *region > 15) return wrong("not REGION:MHZ,MHZ,...");
         d.fmRegion = int(*region);
         if (colon == std::string::npos) return true;
         const std::vector<std::string> list = Split(v.substr(colon + 1), ',');
         if (list.size() > 10) return wrong("more than ten presets in");
         // Starts at zero, so presets not listed are empty ones: "1:87.5,,101.75" gives region 1
         // and the presets 8750, 0, 10175 and seven more zeros.
         std::array<int, 10> presets{};
         for (size_t n = 0; n < list.size(); ++n) {
           const std::optional<int> frequency = ParseFrequency(list[n]);
           if (!frequency) return wrong("not a frequency in MHz in");
           presets[n] = *frequency;
         }
         d.fmPresets = presets;
         return true;
       })},
      {"--rds", deviceValue([&](DeviceOptions& d, const std::string& v) {
         if (v != "on" && v != "off") return wrong("not on or off");
         d.rds = v == "on";
         return true;
       })},
      {"--config", deviceValue([&](DeviceOptions& d, const std::string& v) {
         const std::optional<std::vector<std::uint16_t>> words = ParseWords(v);
         // One to ten words; an empty value is refused as well, since ParseWords finds no word in
         // it.
         if (!words || words->size() > 10) return wrong("not up to ten 16-bit words in");
         d.config = *words;
         return true;
       })},
      {"--ps", deviceValue([&](DeviceOptions& d, const std::string& v) {
         const std::string::size_type equals = v.find('=');
         const std::optional<std::uint16_t> key = ParseWord(v.substr(0, equals));
         // The missing equals sign has to be caught before the next substr: npos + 1 wraps to 0,
         // and the whole text would be read as the words.
         if (!key || equals == std::string::npos) return wrong("not KEY=WORD,WORD,...");
         const std::optional<std::vector<std::uint16_t>> words = ParseWords(v.substr(equals + 1));
         if (!words) return wrong("not KEY=WORD,WORD,...");
         // "--ps 0x1=0x2,3" stores the words 2 and 3 under key 1. Giving the key again for the
         // same device replaces its words, while other keys are kept.
         d.psKeys[*key] = *words;
         return true;
       })},
      {"--ps-unreadable", deviceFlag(&DeviceOptions::bPsUnreadable)},
      {"--fault", deviceValue([&](DeviceOptions& d, const std::string& v) {
         // ParseFault puts a count straight into d; the fault itself is added below, so one device
         // can have several.
         const std::optional<DeviceFault> fault = ParseFault(v, d);
         if (!fault) {
           return wrong(
               "not a fault (permission-denied, no-reply[:N], link-error[:N], disconnect-during-update, "
               "silent-at-update, replaced-after-update, keeps-no-version, refuses-address, keeps-broken-transfer):");
         }
         d.faults.push_back(*fault);
         return true;
       })},
      {"--server",
       [&] {
         options.bServer = true;
         return true;
       }},
      {"--server-version", serverVersion(options.serverVersion)},
      {"--backup-version", serverVersion(options.backupVersion)},
      {"--program-version", serverVersion(options.programVersion)},
      {"--server-answer",
       [&] {
         std::string v;
         if (!value(&v)) return false;
         const std::optional<ServerAnswerOption> answer = ParseServerAnswer(v);
         if (!answer) {
           return wrong(
               "not WHAT=ANSWER (index, firmware, backup or installer = a status 300-599, empty, html, garbage, "
               "truncated, cut or large):");
         }
         // Kept in the order given, without a check for two answers to the same files.
         options.serverAnswers.push_back(*answer);
         options.bServer = true;
         return true;
       }},
      {"--card",
       [&] {
         options.bCard = true;
         return true;
       }},
      {"--card-slow", slowMs(options.nCardSlowMs, &options.bCard)},
      {"--share-slow", slowMs(options.nShareSlowMs, nullptr)},
      {"--chip-writes-disabled",
       [&] {
         options.bChipWritesDisabled = true;
         return true;
       }},
      {"--usb-full-speed",
       [&] {
         options.bUsbFullSpeed = true;
         return true;
       }},
      {"--hotplug",
       [&] {
         options.bHotplug = true;
         return true;
       }},
      {"--language",
       [&] {
         std::string v;
         if (!value(&v)) return false;
         const std::optional<int> language = ParseLanguage(v);
         if (!language) return wrong("not a language code (en fr de it ja ko es nl ru zh fi cs pl):");
         options.nLanguage = *language;
         return true;
       }},
      {"--data",
       [&] {
         if (!value(&options.dataFolder)) return false;
         // An empty dataFolder stands for "no --data given" in the check after the loop, so an
         // empty value cannot be let through here.
         if (options.dataFolder.empty()) return wrong("not a folder");
         return true;
       }},
      {"--tour",
       [&] {
         if (!value(&options.tourFolder)) return false;
         // Refused for the same reason: the check on --tour recognizes it by a folder that is not
         // empty.
         if (options.tourFolder.empty()) return wrong("not a folder");
         return true;
       }},
      {"--help",
       [&] {
         // Only notes the wish; parsing goes on, so a mistake further along still makes the call
         // fail.
         options.bHelp = true;
         return true;
       }},
  };

  while (i < args.size()) {
    // Moves past the name before the handler runs, as value(), device() and wrong() all count from
    // there.
    const std::string& name = args[i++];
    const auto it = handlers.find(name);
    // An unknown name and a handler that returned false share the exit below. Such a handler has
    // been through value(), device() or wrong(), which have already set error.
    if (it == handlers.end()) {
      error = "unknown option \"" + name + "\" (see --help)";
    } else if (it->second()) {
      continue;
    }
    if (pError != nullptr) *pError = error;
    return std::nullopt;
  }
  // Checked after the loop because options may come in any order; neither handler could tell
  // whether the other option is still to come.
  if (options.nShareSlowMs != 0 && !options.dataFolder.empty()) {
    if (pError != nullptr) *pError = "--share-slow puts the data folder on a share of its own: give no --data with it";
    return std::nullopt;
  }
  // Options that imply the server or the card need no test of their own: --server-version has set
  // bServer and --card-slow has set bCard by now.
  if (!options.tourFolder.empty() && (!options.devices.empty() || options.bServer || options.bCard ||
                                        options.nShareSlowMs != 0 ||
                                        options.bChipWritesDisabled || options.bUsbFullSpeed || options.bHotplug)) {
    if (pError != nullptr) *pError = "--tour brings its own devices and server: give only --language with it";
    return std::nullopt;
  }
  return options;
}

// Plain text with no tie to the handlers: a new option, fault, language code or limit has to be
// entered here by hand too. The raw string keeps line breaks and spaces as they stand.
std::string LauncherUsage() {
  return R"(odm_launcher: the program's window with simulated devices and a local update server.

Devices (each option after --device describes that device):
  --device MODEL             a device of this model code (hexadecimal: 0x4D15)
  --version MAJOR.MINOR      its firmware version (default 4.2)
  --name TEXT                its name
  --firmware-mode            listed in firmware-management mode
  --speed-dial A,B,C         its speed-dial numbers
  --fm REGION:MHZ,...        its FM region and presets (an empty entry: no preset)
  --rds on|off               its FM alternative frequencies
  --config WORD,...          its configuration words
  --ps KEY=WORD,...          a persistent-store key of a BlueCore model
  --ps-unreadable            its persistent store cannot be read (every read is
                             refused), in either mode
  --fault KIND               permission-denied, no-reply[:N] (silent from its first
                             request on, or after answering N), link-error[:N]
                             (every request after the first N ends with a USB
                             error), disconnect-during-update,
                             silent-at-update (it answers nothing from the
                             moment an update or restore links to it on),
                             replaced-after-update (it stays away after its
                             update, and another model is plugged in),
                             keeps-no-version (the firmware it takes keeps
                             no number in its version key),
                             refuses-address (it refuses to tell its
                             Bluetooth address, over HID or in its chip's
                             store) or keeps-broken-transfer (pulled in the
                             middle of its transfer, it refuses to begin
                             another until it is switched off and on); a
                             fault the model cannot show is refused
Around them:
  --server                   a local update server offering each model's next
                             firmware, and the one it runs as the backup
  --server-version X.Y       the firmware the server offers (implies --server)
  --backup-version X.Y       the backup the server lists (implies --server); the
                             device takes it as it takes the offered firmware
  --program-version X.Y      the program version the server lists; a newer one
                             is offered at start (implies --server)
  --server-answer WHAT=ANSWER
                             what the server sends in place of the firmware
                             index, the firmware files, the backup files or
                             the installer (index, firmware, backup,
                             installer): an HTTP status (404, 403, 500, ...),
                             empty, html (a captive portal's page), garbage
                             (bytes of anything), truncated (the first half of
                             the file, sent whole), cut (the connection
                             closed halfway) or large (a length announced
                             beyond what any download takes); implies --server
  --card                     a removable card holding the camera's marker file
  --card-slow MS             each call on the card MS ms slower: the card on a
                             FUSE share of the tests, as a slow memory card
                             (implies --card)
  --share-slow MS            the data folder on a FUSE share of the tests, each
                             call MS ms slower, as a share far away
  --chip-writes-disabled     changes through a device's Bluetooth chip are not
                             enabled, as in a settings file without the line
                             that enables them
  --usb-full-speed           every transfer to a simulated device takes as
                             long as on a USB full-speed link (one 64-byte
                             packet per 1 ms frame), and the server's firmware
                             has a device's size: an update or restore takes
                             as long as on a device
  --hotplug                  pull and plug the devices while the window runs:
                             lines typed on the standard input, "pull N",
                             "plug N" (again where it was), "move N" (at
                             another port, its interfaces together, or its
                             chip) or "cycle N" (switched off and on where
                             it is), N the device's number in the order
                             given (from 1); "pull N.2" and "plug N.2" the
                             second interface alone of a device of two;
                             "list" lists them
  --language CODE            en fr de it ja ko es nl ru zh fi cs pl
  --data DIR                 the data folder (default: a temporary one, removed)
  --tour DIR                 take the screenshot tour into DIR and check every
                             picture (exit status 1 when a check fails)
)";
}

// The pointer is to a string literal of the table and stays valid for the whole run. A fault
// without a row there gives "?".
const char* FaultName(DeviceFault fault) {
  for (const FaultWord& w : kFaultWords) {
    if (w.fault == fault) return w.name;
  }
  return "?";
}

// The minor number counts up to 9 and then carries: 4.2 gives 4.3 and 4.9 gives 5.0. A minor
// number already above 9, which ParseVersion allows, carries as well, so 4.10 also gives 5.0.
Version NextVersion(Version v) { return v.nMinor >= 9 ? Version{v.nMajor + 1, 0} : Version{v.nMajor, v.nMinor + 1}; }

// Writes the form ParseVersion reads, without padding: major 4 and minor 2 give "4.2".
std::string VersionText(Version v) { return std::to_string(v.nMajor) + "." + std::to_string(v.nMinor); }

}  // namespace launcher
