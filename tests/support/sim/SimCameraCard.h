#pragma once
// The memory card of a simulated camera: a folder that stands for the card,
// listed among the removable drives while the camera has it open to the PC.
//
//   auto camera = bus.AddHidDevice(0x3232);
//   auto card = sim::SimCameraCard::Attach(camera, bus.Drives(), folder,
//                                          "MISC/version.conf", "AmbaSysFW_Lumbra.bin", "1.0");
//   card->ExpectCardFile(cardPart, "1.6");
//
// The camera takes 0x20 (open the card to the PC), 0x21 (take it back) and
// answers 0x22 with the card-open flag in reply byte 3. The marker file
// holds the card firmware's version. When the camera takes its card back
// and finds the card file there, it installs it as a real one would: only
// the expected bytes, whole; the marker then shows the new version. Any
// other card file is refused (recorded as a refusal of the camera) and
// left alone.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/sim/SimHid.h"

namespace sim {

class SimCameraCard {
 public:
  // The card in folder root (created, with the marker showing version),
  // closed to the PC.
  static std::shared_ptr<SimCameraCard> Attach(const std::shared_ptr<SimHidDevice>& camera,
                                               SimRemovableDrives& drives, std::filesystem::path root,
                                               std::string marker, std::string cardFile, std::string version);

  // The card file the camera installs, and the version it then shows.
  void ExpectCardFile(std::string bytes, std::string newVersion);
  // Once its card has been opened again after an install, the camera takes
  // it back by itself at the next question of its state (a model that
  // restarts its card).
  void ReclaimsAfterInstall();
  // Once it has installed its card file, the camera no longer shows its
  // card to the PC.
  void HidesAfterInstall();
  // The camera answers command (0x20 or 0x21) with a failure status from its
  // nth request of it on (from 0), and does nothing.
  void FailFrom(uint8_t command, int n);
  // Runs action once, when the camera receives its next 0x20, before it
  // answers. Runs under the camera's lock.
  void OnOpen(std::function<void()> action);
  // The user switches the camera off and on: its card is closed to the PC,
  // and the misbehaviour it was told to show (FailFrom, HidesAfterInstall)
  // is gone.
  void PowerCycle();

  // --- observation ---
  bool IsOpen() const;
  int Installs() const;
  // "open", "close", "install", in order.
  std::vector<std::string> Events() const;
  const std::filesystem::path& Root() const { return m_root; }
  std::filesystem::path CardFile() const { return m_root / m_cardFile; }
  std::filesystem::path Marker() const { return m_root / m_marker; }

 private:
  SimCameraCard(SimRemovableDrives& drives, std::filesystem::path root, std::string marker, std::string cardFile);
  SimAnswer Answer(SimHidDevice& camera, const std::vector<uint8_t>& request);
  void OpenLocked();
  void CloseLocked(SimAnswer& answer);

  mutable std::mutex m_mutex;
  SimRemovableDrives& m_drives;
  const std::filesystem::path m_root;
  const std::string m_marker;
  const std::string m_cardFile;
  std::string m_expected;
  std::string m_newVersion;
  bool m_bReclaims = false;
  bool m_bReclaimDue = false;
  bool m_bHides = false;
  bool m_bOpen = false;
  int m_nInstalls = 0;
  std::map<uint8_t, int> m_failFrom;
  std::map<uint8_t, int> m_counts;
  std::function<void()> m_onOpen;
  std::vector<std::string> m_events;
};

}  // namespace sim
