// The recognition page's discovery operations on the main window's state.
#include <gtest/gtest.h>

#include "support/DialogFixture.h"
#include "support/sim/SimCallWatch.h"
#include "support/sim/SimHid.h"
#include "transport/DeviceRules.h"

namespace {

// Runs the recognition page's own device searches and address tests directly against a simulated
// USB bus, without going through the window's buttons. Each test puts devices on the bus, calls
// one of the page's operations, then checks what it left behind in the main window: the open
// handles, the target model and the version fields of the profile. Every test starts with a fresh
// bus and window.
class RecognitionQueries : public ::testing::Test {
 protected:
  CUpdaterDlg& Dlg() { return m_fixture.Dlg(); }
  CDialogDeviceRecognition& Page() { return Dlg().m_dlgDeviceRecognition; }

  sim::SimBus m_bus;
  // Must stay below the bus: the window is built on the bus's layers, and reverse destruction
  // takes the window down first.
  testsupport::DialogFixture m_fixture{m_bus.Layers()};
  // The page's searches are called here by the test itself, on its own
  // thread: no route of the window calls them there.
  sim::ScopedOwnQuestions m_ownQuestions;
};

TEST_F(RecognitionQueries, FoundInterfaceGoesToTheMainWindow) {
  auto stale = m_bus.AddHidDevice(0x4D10);
  // Gives the window an open handle beforehand, so that the search has one to replace.
  Dlg().m_hHidDevice = m_bus.Hid().Open(stale->Path()).handle;
  auto headset = m_bus.AddHidDevice(0x3341);

  ASSERT_TRUE(Page().FindHidDevice(true, nullptr, nullptr));
  EXPECT_EQ(Dlg().m_nDeviceTarget, 0x3341);
  ASSERT_TRUE(Dlg().m_hHidDevice);
  EXPECT_EQ(Dlg().m_hHidDevice->Path(), headset->Path());
  EXPECT_EQ(stale->OpenHandles(), 0);  // the handle it replaced is closed

  Dlg().CloseHidHandles();
  EXPECT_EQ(headset->OpenHandles(), 0);
}

TEST_F(RecognitionQueries, CallersOwnSlots) {
  m_bus.AddHidDevice(0x6811);
  HidHandle handles[2];
  int model = 0;
  // With false and the caller's own slots, the result goes to those alone; the window's handle and
  // target stay unset.
  ASSERT_TRUE(Page().FindHidDevice(false, &model, handles));
  EXPECT_EQ(model, 0x6811);
  EXPECT_TRUE(handles[0]);
  EXPECT_FALSE(Dlg().m_hHidDevice);
  EXPECT_EQ(Dlg().m_nDeviceTarget, 0);
}

TEST_F(RecognitionQueries, PermissionDeniedIsKeptForTheMessage) {
  auto headset = m_bus.AddHidDevice(0x3310);
  headset->SetOpenError(platform::HidOpenError::PermissionDenied);
  EXPECT_FALSE(Page().FindHidDevice(true, nullptr, nullptr));
  EXPECT_TRUE(Page().m_hidAccess.denied);
  EXPECT_EQ(Page().m_hidAccess.productId, 0x3310);

  headset->SetOpenError(platform::HidOpenError::None);
  // A search that succeeds must also clear the denial kept from the one before.
  EXPECT_TRUE(Page().FindHidDevice(true, nullptr, nullptr));
  EXPECT_FALSE(Page().m_hidAccess.denied);
}

TEST_F(RecognitionQueries, DualInterfacesAndTheirVersions) {
  auto unit1 = m_bus.AddHidDevice(0x5346);
  unit1->State().version = {4, 2, 3, 1, 0, 0, 0, 0};
  // False does not mean nothing happened: the first unit stays open and its version bytes 4, 2, 3,
  // 1 are already in the profile as major, minor, secondary and extra.
  ASSERT_FALSE(Page().FindDualHidDevice());  // one interface only
  EXPECT_TRUE(Dlg().m_hHidDevice);
  EXPECT_FALSE(Dlg().m_hHidDevice2);
  // A reference, so the checks after the second search read the updated profile.
  const CDeviceProfile& profile = Dlg().m_deviceProfile;
  EXPECT_EQ(profile.m_nVersionMajor, 4);
  EXPECT_EQ(profile.m_nVersionMinor, 2);
  EXPECT_EQ(profile.m_nSecondaryVersionType, 2);
  EXPECT_EQ(profile.m_nSecondaryVersion, 3);
  EXPECT_EQ(profile.m_nVersionExtra, 1);
  EXPECT_EQ(profile.m_nVersion01Major, 4);
  EXPECT_EQ(profile.m_nVersion01Secondary, 3);
  EXPECT_EQ(profile.m_bVersionUnread, 0);
  EXPECT_EQ(profile.m_bVersion01Unread, 0);

  Dlg().CloseHidHandles();
  auto unit2 = m_bus.AddHidDevice(0xD340);
  ASSERT_TRUE(Page().FindDualHidDevice());
  EXPECT_EQ(Dlg().m_hHidDevice2->Path(), unit2->Path());
  EXPECT_EQ(profile.m_nVersion02Major, 1);
  EXPECT_EQ(profile.m_nVersion02Minor, 0);
  EXPECT_EQ(profile.m_nVersion02SecondaryType, 2);
  EXPECT_EQ(profile.m_bVersion02Unread, 1) << "the firmware-management unit is not asked: its fallback";
  EXPECT_EQ(profile.m_bVersion01Unread, 0);
}

TEST_F(RecognitionQueries, AddressTestsUseTheTargetModel) {
  Dlg().m_nDeviceTarget = 0x4D20;
  EXPECT_FALSE(Page().IsNewHardwareRevision("2CAF59"));
  // The two addresses are neighbours, which pins the limit for 0x4D20: 2CAF5A is the first that
  // counts as new.
  EXPECT_TRUE(Page().IsNewHardwareRevision("2CAF5A"));
  EXPECT_FALSE(Page().IsAddressInRangeA("3323F1"));
  // Only the target changes, and the same address now gives the opposite answer.
  Dlg().m_nDeviceTarget = 0x5060;
  EXPECT_TRUE(Page().IsAddressInRangeA("3323F1"));
  EXPECT_FALSE(Page().IsNewHardwareRevision("FFFFFF"));
}

}  // namespace
