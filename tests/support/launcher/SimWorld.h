#pragma once
// The simulated system the launcher runs the program against: the devices
// of the command line on a simulated bus, a removable card, and the local
// update server with its firmware index, packages and backup list.
//
// How a device is made depends on how the program finds its model:
// - the models found over HID get a simulated HID interface, identified by
//   the program's own HID identification;
// - the models found on USB through their chip's DFU engine get a simulated
//   BlueCore device with a persistent store holding their settings, in
//   normal or firmware-management mode;
// - every other model cannot be found on USB by the program: it gets a HID
//   interface (two, for a model that keeps settings on a second one) and is
//   identified by the launcher's stand-in, which asks it nothing: it tells
//   the program the model, firmware, name and address of the unit and the
//   settings it keeps, and leaves the window its interfaces open, as a
//   recognition does. Nothing says how such a unit keeps its settings: the
//   launcher takes it that it keeps them as the program writes them to its
//   model (SimModelParams.h), so that a page saved is announced as saved;
//   a page the program writes through a chip cannot be saved.
// A device whose model the program updates through a transfer the
// simulators speak takes the server's firmware of its model and the backups
// listed for it (every unit of a model the same ones), and comes back with
// the version of the one it was sent.
//
// With --usb-full-speed every device has a USB full-speed link whose time is
// handed to a link clock (SimLink.h; real time unless the caller gives
// another), and the server's firmware has a device's size.

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "device/DeviceProfile.h"
#include "launcher/LaunchOptions.h"
#include "platform/Platform.h"
#include "platform/WebClient.h"
#include "support/SlowShare.h"
#include "support/TestServer.h"
#include "support/sim/SimControlTransfer.h"
#include "support/sim/SimFirmware.h"
#include "support/sim/SimHid.h"
#include "support/sim/SimLink.h"

class CUpdaterDlg;

namespace launcher {

enum class DeviceKind {
  kHid,       // found by the program over HID
  kBlueCore,  // found by the program on USB, read through the DFU engine
  kStandIn,   // not found by the program; identified by the launcher
};

DeviceKind KindOfModel(int nModel);

// One device of the world.
struct SimDevice {
  DeviceOptions options;
  DeviceKind kind = DeviceKind::kHid;
  std::shared_ptr<sim::SimHidDevice> hid;
  // The second interface of a model that keeps settings on one.
  std::shared_ptr<sim::SimHidDevice> hid2;
  std::shared_ptr<sim::SimBlueCoreDevice> chip;
  std::shared_ptr<sim::SimFirmwareTransfer> transfer;
  std::shared_ptr<sim::SimControlTransfer> control;
  // Set while a unit of the single-image or command-report transfer runs in
  // its update mode, where it tells no address: plugged in again after it
  // was pulled in the middle of its transfer, until it restarts or is
  // switched off and on. Null for the other models.
  std::shared_ptr<std::atomic<bool>> pUpdateMode;
  // replaced-after-update: the device of another model plugged in once the
  // device has applied its update (not on the bus before).
  std::shared_ptr<sim::SimBlueCoreDevice> replacement;
  // The settings a stand-in device announces.
  CDeviceProfile settings;
};

class SimWorld {
 public:
  // The world of options; null with the reason in *pError when a device
  // cannot be made as asked. With options.bUsbFullSpeed the links' time
  // goes to linkClock (null: real time).
  static std::unique_ptr<SimWorld> Make(const LaunchOptions& options, std::string* pError,
                                        std::shared_ptr<sim::SimLinkClock> linkClock = nullptr);
  ~SimWorld();
  SimWorld(const SimWorld&) = delete;
  SimWorld& operator=(const SimWorld&) = delete;

  // The simulated bus, the card and the web layer that reaches the local
  // server only (no network at all without a server); desktop is left to
  // the caller.
  platform::Layers Layers();
  // The settings file of the current data folder names the UI language and
  // the local server (nothing ever reaches the maker's server).
  bool WriteSettingsFile() const;
  // Gives the window the stand-in identification (when a stand-in device is
  // present). Call after OnInitDialog.
  void PrepareWindow(CUpdaterDlg& dlg);
  // What the world holds, one line each, for the user.
  std::vector<std::string> Describe() const;
  // What the user does to a device while the window runs, given as a line
  // of text: "pull N" unplugs device N (its every interface, or its chip),
  // "plug N" plugs it in again where it was, "move N" plugs it in at
  // another port (its interfaces together, as one USB device; or its
  // chip), "cycle N" switches it off and on where it is; "list" tells where
  // each one is. A unit pulled in the middle of its transfer keeps running:
  // plugged in again it has the firmware it ran and the mode it was in, and
  // takes a new transfer (one with keeps-broken-transfer refuses it until it
  // is switched off and on).
  // N is the device's number in the order the command line gives them,
  // from 1. The reply says what was done, or why nothing was; false for a
  // line it does not take.
  bool Hotplug(const std::string& line, std::string* pReply);

  std::vector<SimDevice>& Devices() { return m_devices; }
  sim::SimBus& Bus() { return m_bus; }
  // The server's base address ("" without a server).
  std::string ServerBase() const;

 private:
  explicit SimWorld(const LaunchOptions& options);
  bool AddDevice(const DeviceOptions& options, std::string* pError);
  void Serve();
  // Every device's link at USB full speed, its time handed to clock.
  void ClockLinks(const std::shared_ptr<sim::SimLinkClock>& clock);

  LaunchOptions m_options;
  sim::SimBus m_bus;
  std::vector<SimDevice> m_devices;
  // Interfaces the program finds besides the devices' own (the second unit
  // of a two-unit model).
  std::vector<std::shared_ptr<sim::SimHidDevice>> m_extraInterfaces;
  std::filesystem::path m_cardFolder;
  // The card on a share of its own (--card-slow), unmounted as the world
  // goes, after the program's last call on it.
  std::unique_ptr<testsupport::SlowShare> m_cardShare;
  std::unique_ptr<testsupport::TestServer> m_server;
  std::unique_ptr<platform::IWebClient> m_web;
};

}  // namespace launcher
