#pragma once
// Base of the tests that run a firmware update or restore in the real main
// window: simulated devices on a bus, a local update server reached over the
// real web layer, update waits that take no time, and one plain HID device
// that takes a two-part package and comes back with the firmware given.

#include <gtest/gtest.h>

#include <QLabel>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/RealWeb.h"
#include "support/DialogFixture.h"
#include "support/PackageBuilder.h"
#include "support/TestServer.h"
#include "support/UpdateTestDoubles.h"
#include "support/sim/SimFirmware.h"
#include "support/sim/SimHid.h"

namespace testsupport {

class UpdateWindowTest : public ::testing::Test {
 protected:
  platform::Layers MakeLayers() {
    platform::Layers layers = m_bus.Layers();
    layers.web = m_web.get();
    return layers;
  }
  CUpdaterDlg& Dlg() { return m_fixture.Dlg(); }
  std::string Status() { return Dlg().m_staticStatus->text().toStdString(); }

  // The device of model nModel, running firmware `running`; identified by
  // its chip (m_pChip); its transfer accepts exactly the parts of m_package
  // and brings up `installed`. The update page's waits take no time.
  void AddDevice(int nModel, std::array<uint8_t, 2> running, std::array<uint8_t, 2> installed) {
    m_hid = m_bus.AddHidDevice(nModel);
    m_hid->State().version = {running[0], running[1], 0, 0, 0, 0, 0, 0};
    auto chip = std::make_unique<DeviceChipPath>(m_hid, nModel);
    m_pChip = chip.get();
    Dlg().m_dlgDeviceRecognition.SetBlueCorePath(std::move(chip));
    m_transfer = sim::SimFirmwareTransfer::Attach(m_hid);
    m_transfer->SetNewVersion({installed[0], installed[1], 0, 0});
    m_part1 = PatternBytes(2500, 7);
    m_part2 = PatternBytes(300, 8);
    PackageBuilder b;
    b.Model(nModel).AddPart(0, 1, m_part1).AddPart(0, 2, m_part2);
    m_package = b.Build().bytes;
    m_transfer->ExpectParts({{1, m_part1}, {2, m_part2}});
    Dlg().m_strServerBase = m_server.BaseUrl();
    Dlg().m_dlgFirmwareUpdate.SetManualTimers(true);
    Dlg().m_dlgFirmwareUpdate.SetUpdateClock(&m_clock);
  }

  sim::SimBus m_bus;
  std::unique_ptr<platform::IWebClient> m_web = platform::MakeCurlWebClient({});
  TestServer m_server;
  DialogFixture m_fixture{MakeLayers()};
  InstantClock m_clock;
  std::shared_ptr<sim::SimHidDevice> m_hid;
  DeviceChipPath* m_pChip = nullptr;
  std::shared_ptr<sim::SimFirmwareTransfer> m_transfer;
  std::string m_part1, m_part2, m_package;
};

}  // namespace testsupport
