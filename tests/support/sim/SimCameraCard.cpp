/*
 * Plays the memory card of a simulated camera: a real folder joins the simulated removable drives
 * while the card is open and leaves them when it closes. The handlers set on the camera lead its
 * card commands into one answer routine, which counts the request, applies a planned failure and
 * then opens, closes or reports the state. An install happens during the close, by comparing the
 * card file with the expected bytes and rewriting the marker file. One mutex guards the state that
 * the camera's handlers share with the test's own calls, so the expected file has to be set before
 * the close that is to install it.
 */
#include "support/sim/SimCameraCard.h"

#include <system_error>
#include <utility>

#include "support/TempDataFolder.h"
#include "transport/HidReports.h"

namespace sim {

SimCameraCard::SimCameraCard(SimRemovableDrives& drives, std::filesystem::path root, std::string marker,
                             std::string cardFile)
    : m_drives(drives), m_root(std::move(root)), m_marker(std::move(marker)), m_cardFile(std::move(cardFile)) {}

std::shared_ptr<SimCameraCard> SimCameraCard::Attach(const std::shared_ptr<SimHidDevice>& camera,
                                                     SimRemovableDrives& drives, std::filesystem::path root,
                                                     std::string marker, std::string cardFile, std::string version) {
  std::shared_ptr<SimCameraCard> card(new SimCameraCard(drives, std::move(root), std::move(marker), std::move(cardFile)));
  std::filesystem::create_directories(card->Marker().parent_path());
  testsupport::WriteFile(card->Marker(), version);
  for (uint8_t command : {HIDCMD_CARD_OPEN, HIDCMD_CARD_CLOSE, HIDCMD_CARD_STATE}) {
    // The handler holds a share of the card, so the card stays alive with it even when the test
    // drops its own pointer.
    camera->SetHandler(command, [card](SimHidDevice& d, const std::vector<uint8_t>& r) { return card->Answer(d, r); });
  }
  return card;
}

void SimCameraCard::ExpectCardFile(std::string bytes, std::string newVersion) {
  std::lock_guard lock(m_mutex);
  m_expected = std::move(bytes);
  m_newVersion = std::move(newVersion);
}

void SimCameraCard::ReclaimsAfterInstall() {
  std::lock_guard lock(m_mutex);
  m_bReclaims = true;
}

void SimCameraCard::HidesAfterInstall() {
  std::lock_guard lock(m_mutex);
  m_bHides = true;
}

void SimCameraCard::FailFrom(uint8_t command, int n) {
  std::lock_guard lock(m_mutex);
  // n is compared with a count that runs from the attach or the last PowerCycle, not from this
  // call: after two opens, n = 2 fails the next one.
  m_failFrom[command] = n;
}

void SimCameraCard::OnOpen(std::function<void()> action) {
  std::lock_guard lock(m_mutex);
  m_onOpen = std::move(action);
}

void SimCameraCard::PowerCycle() {
  std::lock_guard lock(m_mutex);
  m_bOpen = false;
  m_drives.Remove(m_root);
  m_failFrom.clear();
  m_counts.clear();
  m_bHides = false;
  m_bReclaimDue = false;
}

bool SimCameraCard::IsOpen() const {
  std::lock_guard lock(m_mutex);
  return m_bOpen;
}

int SimCameraCard::Installs() const {
  std::lock_guard lock(m_mutex);
  return m_nInstalls;
}

std::vector<std::string> SimCameraCard::Events() const {
  std::lock_guard lock(m_mutex);
  return m_events;
}

void SimCameraCard::OpenLocked() {
  m_events.push_back("open");
  m_bOpen = true;
  // A hidden card still counts as open, so state questions answer 1 although no drive appears.
  if (!(m_bHides && m_nInstalls > 0)) m_drives.Add(m_root);
}

void SimCameraCard::CloseLocked(SimAnswer& answer) {
  m_events.push_back("close");
  m_bOpen = false;
  m_drives.Remove(m_root);
  std::error_code ec;
  // With the error code overload, a path that cannot be examined counts as no card file instead of
  // throwing.
  if (!std::filesystem::exists(CardFile(), ec)) return;
  const std::string bytes = testsupport::ReadFile(CardFile());
  // The card file stays in the folder after an install, so without the marker check every later
  // close would install it again.
  if (bytes == m_expected && testsupport::ReadFile(Marker()) == m_newVersion) return;  // installed already
  if (bytes != m_expected) {
    answer.refusal = "a card file of " + std::to_string(bytes.size()) + " bytes that is not the card firmware";
    return;
  }
  m_events.push_back("install");
  ++m_nInstalls;
  testsupport::WriteFile(Marker(), m_newVersion);
  m_bReclaimDue = m_bReclaims;
}

// Runs under the camera's lock.
SimAnswer SimCameraCard::Answer(SimHidDevice&, const std::vector<uint8_t>& request) {
  std::function<void()> onOpen;
  {
    std::lock_guard lock(m_mutex);
    // The exchange empties m_onOpen, which makes the action run once.
    if (request[1] == HIDCMD_CARD_OPEN) onOpen = std::exchange(m_onOpen, nullptr);
  }
  // Called with m_mutex free, so that the action can use the card's own methods, which lock it.
  if (onOpen) onOpen();
  std::lock_guard lock(m_mutex);
  const int n = m_counts[request[1]]++;
  auto fail = m_failFrom.find(request[1]);
  if (fail != m_failFrom.end() && n >= fail->second) return SimAnswer::Status(kSimStatusRefused);
  SimAnswer answer = SimAnswer::Status(0);
  switch (request[1]) {
    case HIDCMD_CARD_OPEN:
      OpenLocked();
      break;
    case HIDCMD_CARD_CLOSE:
      CloseLocked(answer);
      break;
    default:  // HIDCMD_CARD_STATE
      // The installing close left m_bOpen false, so a state question before the next open does not
      // use up the reclaim.
      if (m_bReclaimDue && m_bOpen && m_nInstalls > 0) {
        m_bReclaimDue = false;
        m_events.push_back("reclaim");
        m_bOpen = false;
        m_drives.Remove(m_root);
      }
      answer.body = {uint8_t(m_bOpen ? 1 : 0)};
      break;
  }
  return answer;
}

}  // namespace sim
