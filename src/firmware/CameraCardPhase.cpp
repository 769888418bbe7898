#include "firmware/CameraCardPhase.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <system_error>

#include "device/Version.h"
#include "platform/AtomicFile.h"
#include "platform/FileReads.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/HidWorkerSteps.h"
#include "firmware/Md5.h"
#include "text/Format.h"
#include "text/TextUtil.h"
#include "text/Texts.h"
#include "transport/CameraCard.h"
#include "transport/HidChannel.h"
#include "transport/HidReports.h"

namespace {

// Sorted by model.
constexpr CardFileSet kCardFileSets[] = {
    {0x3060, "MISC/version.conf", "__belvo_apex_firmware__.bin", "AmbaSysFW_BelvoApex.bin"},
    {0x3232, "MISC/version.conf", "__lumbra_firmware__.bin", "AmbaSysFW_Lumbra.bin"},
    {0x3240, "MISC/version.conf", "__kvlumbra_firmware__.bin", "AmbaSysFW_KVLumbra.bin"},
    {0x5510, "Varnok.VER", "__varnok_firmware__.bin", "FWCARCAM.bin"},
    {0x5570, "MISC/version.conf", "__varnok_nova_firmware__.bin", "AmbaSysFW_VarnokNOVA.bin"},
    {0x5576, "MISC/version.conf", "__vrn_doxi_firmware__.bin", "AmbaSysFW_VRN-DOXI.bin"},
    {0x5580, "varnokapex.bin", "__varnok_apex_firmware__.bin", "SD_VARNOKAPEX.bin"},
};

// The model that waits twice more for its card after the install.
constexpr int kLongInstallModel = 0x5580;

enum class CardVersion { kSame, kDifferent, kUnreadable };

// The codes of the card file write.
struct WriteCodes {
  const char* write;     // the file could not be written whole
  const char* rename;    // the card file name is taken
  const char* readBack;  // the card file cannot be read back
  const char* digest;    // it differs from the card part
  const char* size;      // its size differs
};

constexpr WriteCodes kFamilyWriteCodes = {"[50][c][3]", "[50][c][4]", "[50][c][5]", "[50][c][6]", "[50][c][7]"};
constexpr WriteCodes kHidWriteCodes = {"[2][0]", "[2][1]", "[2][9]", "[2][10]", "[2][4]"};

// One wait for the card state: up to nPolls questions until the card-open
// flag shows `bOpen`, then the follow-up command (after a pause). A failed
// question says nothing about the card: it is asked again after
// nFailedPauseMs; an answer of the other state after 1 s.
struct CardStateWait {
  int nPolls;
  bool bOpen;
  std::uint8_t follow;  // 0: none
  int nPauseMs;         // before the follow-up
  int nFailedPauseMs;
  const char* followFailed;  // the follow-up was refused
  const char* noState;       // the state never showed
  bool bRemovesCardFile;     // a failure removes the card file written
};

constexpr int kPollPauseMs = 1000;
constexpr CardStateWait kWaitA = {30, true, 0, 0, 500, "", "[4][1]", false};
constexpr CardStateWait kWaitB = {30, true, HIDCMD_CARD_CLOSE, 0, 500, "[3][2]", "[4][2]", false};
constexpr CardStateWait kWaitC = {30, true, HIDCMD_CARD_CLOSE, 0, 500, "[0][0]", "[4][2]", true};
constexpr CardStateWait kWaitD = {30, false, HIDCMD_CARD_OPEN, 0, 500, "[3][3]", "[4][3]", true};
constexpr CardStateWait kWaitE = {100, false, HIDCMD_CARD_CLOSE, 0, 1000, "[5][0]", "[5][1]", true};
constexpr CardStateWait kWaitF = {30, false, HIDCMD_CARD_OPEN, 5000, 1000, "[5][2]", "[5][3]", true};
constexpr CardStateWait kWaitG = {30, true, HIDCMD_CARD_CLOSE, 0, 500, "[3][4]", "[4][4]", false};
constexpr CardStateWait kWaitH = {30, false, 0, 0, 500, "", "[4][5]", false};

// Search passes before the card counts as not there, and check passes after
// the install.
constexpr int kFamilySearchPasses = 20;
constexpr int kFamilyCheckPasses = 120;
constexpr int kHidSearchPasses = 70;
constexpr int kHidCheckPasses = 200;

class CCardPhase {
 public:
  CCardPhase(CUpdateWorker& w, const HidHandle& device, const CFirmwarePackage& package, const CardFileSet& set)
      : m_w(w), m_device(device), m_set(set), m_part(package.Part(kCardPartRecord)),
        m_data(package.PartData(kCardPartRecord)) {}

  bool RunFamily() {
    if (!Exchange(HIDCMD_CARD_OPEN)) return Fail("[50][C][0]");
    if (!m_w.Sleep(2000)) return false;
    if (!Exchange(HIDCMD_CARD_STATE) || m_reply[3] == 0) return Fail("[50][C][1]");
    if (!m_w.Sleep(10000)) return false;
    std::optional<CardVersion> version = FindCardVersion(kFamilySearchPasses);
    if (!version) return false;
    if (!m_w.Sleep(1000)) return false;
    if (*version == CardVersion::kSame) {
      if (!Exchange(HIDCMD_CARD_CLOSE)) return Fail("[50][c][2]");
      return m_w.Sleep(10000);
    }
    if (!WriteCardFile(kFamilyWriteCodes)) return false;
    if (!m_w.Sleep(2000)) return false;
    if (!Exchange(HIDCMD_CARD_CLOSE)) return FailRemovingCardFile("[50][c][8]");
    if (!m_w.Sleep(10000)) return false;
    if (!Exchange(HIDCMD_CARD_OPEN)) return FailRemovingCardFile("[50][c][9]");
    if (!m_w.Sleep(15000)) return false;
    if (CheckInstalled(kFamilyCheckPasses, "[50][c][10]", "[50][c][12]") <= 0) return false;
    if (!Exchange(HIDCMD_CARD_CLOSE)) return Fail("[50][c][11]");
    return true;
  }

  bool RunHid() {
    if (!Exchange(HIDCMD_CARD_OPEN)) return Fail("[1][0]");
    if (!m_w.Sleep(1000) || !Wait(kWaitA) || !m_w.Sleep(10000)) return false;
    std::optional<CardVersion> version = FindCardVersion(kHidSearchPasses);
    if (!version) return false;
    if (!m_w.Sleep(1000)) return false;
    if (*version == CardVersion::kSame) return Wait(kWaitB) && m_w.Sleep(10000);
    if (!WriteCardFile(kHidWriteCodes)) return false;
    if (!m_w.Sleep(2000) || !Wait(kWaitC) || !m_w.Sleep(2000) || !Wait(kWaitD) || !m_w.Sleep(15000)) return false;
    if (m_set.nModel == kLongInstallModel) {
      if (!m_w.Sleep(30000) || !Wait(kWaitE) || !m_w.Sleep(10000) || !Wait(kWaitF) || !m_w.Sleep(10000)) {
        return false;
      }
    }
    if (CheckInstalled(kHidCheckPasses, "[2][2]", "[2][3]") <= 0) return false;
    return Wait(kWaitG) && m_w.Sleep(1000) && Wait(kWaitH);
  }

 private:
  HidResult Exchange(std::uint8_t command) { return ExchangeHidCommand(m_device, command, m_reply); }

  bool Fail(const std::string& code, ReasonText reason = GetStrCannotGetStatus) {
    if (m_w.Stopping()) return false;
    const UpdateRequest& r = m_w.Request();
    m_w.Job().m_nError = 1;
    m_w.Job().SetStatusAll([&](int i) { return CardFailureText(r.nPage, r.nUsbStatus, reason, code, i); });
    return false;
  }

  bool FailNotFound() {
    if (!m_w.Stopping()) m_w.SetFailure(GetStrCheckSdCard);
    return false;
  }

  void Remove(const char* szName) const {
    if (m_root.empty()) return;
    std::error_code ec;
    std::filesystem::remove(m_root / szName, ec);
  }

  bool FailRemovingCardFile(const std::string& code) {
    Remove(m_set.szCard);
    return Fail(code);
  }

  bool FindCard(std::filesystem::path& root) const { return FindCardByMarker(m_set.szMarker, &root); }

  // The card's version against the card part's: the marker's lines joined
  // (a version is a few bytes; more than kMarkerBytes of it are not looked at).
  CardVersion ReadVersion(const std::filesystem::path& root) const {
    constexpr std::size_t kMarkerBytes = 4096;
    std::string marker;
    const bool bRead = platform::FileReads().ReadFile(
        root / m_set.szMarker,
        [&](const std::uint8_t* pData, std::size_t nLength) {
          const std::size_t n = std::min(nLength, kMarkerBytes - marker.size());
          marker.append(reinterpret_cast<const char*>(pData), n);
        },
        nullptr);
    if (!bRead) return CardVersion::kUnreadable;
    std::string text;
    for (std::string_view rest = marker; !rest.empty();) {
      const std::size_t end = rest.find('\n');
      std::string_view line = rest.substr(0, end);
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      text += line;
    }
    int nMajor = 0, nMinor = 0;
    ParseCardVersion(text, nMajor, nMinor);
    return CompareVersionPair(nMajor, nMinor, int(m_part.nVersion[0]), int(m_part.nVersion[1])) == 0
               ? CardVersion::kSame
               : CardVersion::kDifferent;
  }

  // Looks for the card in up to nPasses passes, 1 s apart; what an earlier
  // attempt left of the transfer file is removed: the file, and the
  // temporary files of its write that a crash leaves (".<transfer
  // name>.tmp-" and six letters or digits; no other file). Empty with the
  // failure written when no card shows (or the window closes).
  std::optional<CardVersion> FindCardVersion(int nPasses) {
    std::filesystem::path root;
    for (int nPass = 0; !FindCard(root); ++nPass) {
      if (nPass + 1 >= nPasses) return FailNotFound(), std::nullopt;
      if (!m_w.Sleep(1000)) return std::nullopt;
    }
    std::error_code ec;
    std::filesystem::remove(root / m_set.szTransfer, ec);
    platform::RemoveTemporaryFilesOf(root / m_set.szTransfer);
    const CardVersion version = ReadVersion(root);
    return version == CardVersion::kUnreadable ? CardVersion::kDifferent : version;
  }

  // Writes the card part onto the card a fresh search finds: checked and
  // flushed under the transfer name, renamed to the card file name (never
  // over a file of that name), read back from the card against its digest
  // and size.
  bool WriteCardFile(const WriteCodes& codes) {
    if (!FindCard(m_root)) {
      m_root.clear();
      return FailNotFound();
    }
    const std::filesystem::path transfer = m_root / m_set.szTransfer, card = m_root / m_set.szCard;
    const std::string_view bytes(reinterpret_cast<const char*>(m_data.data()), m_data.size());
    if (!platform::WriteFileAtomically(transfer, bytes)) {
      Remove(m_set.szTransfer);
      return Fail(codes.write);
    }
    if (!platform::RenameWithoutReplacing(transfer, card)) {
      Remove(m_set.szTransfer);
      Remove(m_set.szCard);
      return Fail(codes.rename, GetStrCameraUpdateFailed);
    }
    platform::ForgetCachedContent(card);
    const FileReadBack back = ReadBackFile(card);
    if (!back.bRead) {
      Remove(m_set.szCard);  // not known to be whole: the camera must not install it
      return Fail(codes.readBack);
    }
    if (back.digest != m_part.md5) {
      Remove(m_set.szTransfer);
      Remove(m_set.szCard);
      return Fail(codes.digest);
    }
    if (back.nSize != std::int64_t(m_data.size())) {
      Remove(m_set.szCard);
      return Fail(codes.size);
    }
    return true;
  }

  // Waits until the card shows the package's version, in up to nPasses
  // passes. 1 when it does; 0 with the failure written: another version
  // (otherVersion, at once) or none in time (noneFound); -1 when the window
  // closes.
  int CheckInstalled(int nPasses, const char* otherVersion, const char* noneFound) {
    for (int nPass = 0; nPass < nPasses; ++nPass) {
      std::filesystem::path root;
      if (FindCard(root)) {
        if (!m_w.Sleep(2000)) return -1;
        switch (ReadVersion(root)) {
          case CardVersion::kDifferent:
            Fail(otherVersion, GetStrCameraUpdateFailed);
            return Lost();
          case CardVersion::kSame: return m_w.Sleep(3000) ? 1 : -1;
          case CardVersion::kUnreadable: break;
        }
      }
      if (!m_w.Sleep(1000)) return -1;
    }
    Fail(noneFound, GetStrCameraUpdateFailed);
    return Lost();
  }

  int Lost() const { return m_w.Stopping() ? -1 : 0; }

  bool Wait(const CardStateWait& wait) {
    for (int nPoll = 0; nPoll < wait.nPolls; ++nPoll) {
      if (!Exchange(HIDCMD_CARD_STATE)) {
        if (!m_w.Sleep(wait.nFailedPauseMs)) return false;
        continue;
      }
      if ((m_reply[3] != 0) != wait.bOpen) {
        if (!m_w.Sleep(kPollPauseMs)) return false;
        continue;
      }
      if (wait.nPauseMs > 0 && !m_w.Sleep(wait.nPauseMs)) return false;
      if (wait.follow == 0 || Exchange(wait.follow)) return true;
      return WaitFailed(wait, wait.followFailed);
    }
    return WaitFailed(wait, wait.noState);
  }

  bool WaitFailed(const CardStateWait& wait, const char* code) {
    return wait.bRemovesCardFile ? FailRemovingCardFile(code) : Fail(code);
  }

  CUpdateWorker& m_w;
  const HidHandle& m_device;
  const CardFileSet& m_set;
  const CPackagePart m_part;
  const std::span<const std::uint8_t> m_data;
  CHidReply m_reply;
  std::filesystem::path m_root;  // the card the part was written to
};

}  // namespace

std::string CardFailureText(int nPage, int nUsbStatus, ReasonText reason, const std::string& code, int nLanguage) {
  return JoinSentences(UpdateFailureText(nPage, nUsbStatus, reason, SetApartCodes(code, nLanguage), nLanguage),
                       GetStrTryAgain(nLanguage), nLanguage);
}

const CardFileSet* FindCardFileSet(int nModel) {
  const auto* it = std::lower_bound(std::begin(kCardFileSets), std::end(kCardFileSets), nModel,
                                    [](const CardFileSet& set, int n) { return set.nModel < n; });
  return it != std::end(kCardFileSets) && it->nModel == nModel ? it : nullptr;
}

void ParseCardVersion(std::string_view text, int& nMajor, int& nMinor) {
  const std::size_t dot = text.find('.');
  nMajor = LeadingInt(text.substr(0, dot));
  if (dot == std::string_view::npos) {
    nMinor = 0;
    return;
  }
  const std::string_view rest = text.substr(dot + 1);
  nMinor = LeadingInt(rest.substr(0, rest.find('.')));
}

bool RunCardPhase(CUpdateWorker& w, const HidHandle& device, const CFirmwarePackage& package, CardSequence sequence) {
  const CardFileSet* pSet = FindCardFileSet(w.Request().nDeviceTarget);
  if (pSet == nullptr) return true;  // no card on this model
  // Once the card is opened the camera waits for its image there: the
  // phase runs to its end.
  if (!w.FirmwareMoves()) return false;
  CCardPhase phase(w, device, package, *pSet);
  return sequence == CardSequence::kCameraFamily ? phase.RunFamily() : phase.RunHid();
}
