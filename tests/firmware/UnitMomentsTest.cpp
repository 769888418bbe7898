// The recognised unit through every moment of an update or a restore over
// HID, in the real main window: route by route (one image with its restart,
// command reports, the parts of the models checked over HID, a restore,
// the models of two interfaces), at each moment the unit is looked for
// afresh (before its firmware moves, after its restart, in the wait for it
// once its worker is done), with the unit back
// where it was, elsewhere on the bus, pulled while another unit of its
// model is there from the start or is plugged in then, or fallen silent,
// alone or beside another unit of its model.
// From the moment on the unit tells no address, as in its update mode
// (one row tells it): only its place tells it. For each unit, what it
// received, and what the window says: no request that changes a device
// ever reaches the other unit, the act reaches the unit or ends failed
// saying why, and a unit that does not answer is asked nothing more.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <csignal>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/CloseOnSignals.h"
#include "firmware/FirmwareTexts.h"
#include "settings/ui/DialogDeviceSetting.h"
#include "settings/ui/SettingsPages.h"
#include "support/UnitsOnTheBus.h"
#include "support/UpdateWindowTest.h"
#include "support/WindowEnd.h"
#include "support/sim/SimTwoChipHeadset.h"
#include "text/Language.h"
#include "text/Texts.h"
#include "transport/HidChannel.h"
#include "transport/ModelNames.h"
#include "transport/RecognitionTexts.h"

namespace {

using testsupport::BusUnit;
using testsupport::Pump;

using Form = testsupport::UnitForm;

struct Route {
  const char* name;
  int nModel;
  Form form;
  bool bRestore;
  int nSettingsPage = 0;  // a write of this settings page (5 to 7), not an update
};

// When the unit is looked for afresh.
enum class Moment {
  kBeforeTheTransfer,  // after the act began, before its firmware moves (a reopen, the check over HID)
  kAfterItsRestart,    // after its finish: the reopen after its restart, or the wait for the device
  kInTheWait,          // as the wait for the device makes its first look, the worker done
};

// What happens to the unit at the moment.
enum class Situation {
  kBackAtItsPlace,          // it leaves the bus and comes back where it was
  kElsewhere,               // it comes back at another place
  kElsewhereTellingIt,      // the same, and it tells its address there
  kPulledBesideAnother,     // it is pulled; another unit of the model is there from the start
  kPulledAnotherPluggedIn,  // it is pulled, and another unit of the model is plugged in
  kSilent,                  // it stops answering
  kSilentBesideAnother,     // the same; another unit of the model is there from the start
};

const char* MomentName(Moment m) {
  switch (m) {
    case Moment::kBeforeTheTransfer: return "Before";
    case Moment::kAfterItsRestart: return "AfterRestart";
    case Moment::kInTheWait: return "InTheWait";
  }
  return "?";
}

const char* SituationName(Situation s) {
  switch (s) {
    case Situation::kBackAtItsPlace: return "BackAtItsPlace";
    case Situation::kElsewhere: return "Elsewhere";
    case Situation::kElsewhereTellingIt: return "ElsewhereTellingIt";
    case Situation::kPulledBesideAnother: return "PulledBesideAnother";
    case Situation::kPulledAnotherPluggedIn: return "PulledAnotherPluggedIn";
    case Situation::kSilent: return "Silent";
    case Situation::kSilentBesideAnother: return "SilentBesideAnother";
  }
  return "?";
}

void PrintTo(Situation s, std::ostream* os) { *os << SituationName(s); }

struct Case {
  const Route* route;
  Moment moment;
  Situation situation;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.route->name << " " << MomentName(c.moment) << " " << SituationName(c.situation);
}

// What the window says of a case that fails (in English), "" for a success:
// the unit gone from where it was is disconnected, wherever the act looked
// for it (the wait for the device too, another unit there or not); before
// the parts of a model checked over HID, another unit in its place is not
// the recognised device; a unit that stops answering is said not to
// answer (beside another unit of its model, always), or what its step
// could not get.
std::string ExpectedReason(const Case& c) {
  const bool bCheck = c.route->form == Form::kParts && c.moment == Moment::kBeforeTheTransfer;
  const bool bWait = c.moment == Moment::kAfterItsRestart &&
                     (c.route->form == Form::kParts || c.route->form == Form::kTwoInterfaces);
  switch (c.situation) {
    case Situation::kBackAtItsPlace:
    case Situation::kElsewhereTellingIt: return {};
    case Situation::kElsewhere:
      return bCheck ? GetStrNotRecognizedDevice(LANG_ENGLISH) : GetStrDeviceDisconnected(LANG_ENGLISH);
    case Situation::kPulledBesideAnother:
    case Situation::kPulledAnotherPluggedIn:
      return bCheck ? GetStrNotRecognizedDevice(LANG_ENGLISH) : GetStrDeviceDisconnected(LANG_ENGLISH);
    case Situation::kSilent:
      if (bWait) return {};
      return bCheck ? GetStrDeviceNotAnswering(LANG_ENGLISH) : "Cannot get status";
    case Situation::kSilentBesideAnother:
      // Beside another unit, whatever looks for it asks it where the act
      // left it, and meets its silence.
      return GetStrDeviceNotAnswering(LANG_ENGLISH);
  }
  return {};
}

class UnitMoments : public testsupport::UpdatePageWindowTest, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override { PreparePage(); }

  void Serve(const Route& route) {
    const std::string name = GetModelName(route.nModel, 1);
    m_server.SetBody("Firmware", name + ":v2.0:offered.img\n");
    m_server.SetBody("offered.img", m_firmware.Package(route.nModel, route.form, false));
    m_server.SetBody("Revisions", name + ":v1.2:backup.img\n");
    m_server.SetBody("backup.img", m_firmware.Package(route.nModel, route.form, true));
    WriteArchive(testsupport::ArchivedSettings(route.nModel, 1, 2));
  }

  // The units on the bus (the other one away unless it is there from the
  // start), the unit identified and page 3 shown.
  void Stage(const Case& c) {
    const Route& route = *c.route;
    Serve(route);
    m_unit = testsupport::MakeBusUnit(m_bus, route.nModel, route.form, m_firmware, "Alpha");
    m_other = testsupport::MakeBusUnit(m_bus, route.nModel, route.form, m_firmware, "Beta");
    m_other.Pull();
    if (route.form == Form::kParts || route.form == Form::kTwoInterfaces) {
      Dlg().m_dlgDeviceRecognition.SetBlueCorePath(
          std::make_unique<testsupport::UnitsChipPath>(route.nModel, std::vector<const BusUnit*>{&m_unit, &m_other}));
    }
    Dlg().m_nDeviceTarget = route.nModel;
    Dlg().GoToRecognitionPage(true, nullptr, 0);
    Dlg().OnBnClickedNext();
    ASSERT_EQ(Dlg().m_nPage, 3) << Status();
    ASSERT_EQ(Dlg().m_deviceProfile.m_strDeviceName, "Alpha");
    RunServerCheck();
    if (c.situation == Situation::kPulledBesideAnother || c.situation == Situation::kSilentBesideAnother) {
      m_other.Plug();
    }
  }

  // What happens to the unit at the moment; from then on it tells no
  // address, as in its update mode (unless the row says it does).
  void AtTheMoment(const Case& c) {
    m_nUnitAtTheMoment = m_unit.Changes();
    if (c.situation != Situation::kElsewhereTellingIt) m_unit.TellNoAddress();
    switch (c.situation) {
      case Situation::kBackAtItsPlace:
        m_unit.Pull();
        m_unit.Plug();
        break;
      case Situation::kElsewhere:
      case Situation::kElsewhereTellingIt: m_unit.MoveElsewhere(m_bus); break;
      case Situation::kPulledBesideAnother: m_unit.Pull(); break;
      case Situation::kPulledAnotherPluggedIn:
        m_unit.Pull();
        m_other.Plug();
        break;
      case Situation::kSilent:
      case Situation::kSilentBesideAnother:
        m_unit.FallSilent();
        m_nSilentFrom = m_unit.interfaces.front()->ElapsedMs();
        break;
    }
  }

  // The route's act, as the user asks for it, to its end.
  void Act(const Case& c) {
    testsupport::MomentHook moment(m_clock.m_onTime);
    moment.Set([this, c] { AtTheMoment(c); });
    moment.SetAfter([this] {
      const std::string status = Page().ActiveJob().GetStatus(LANG_ENGLISH);
      std::lock_guard lock(m_mutex);
      if (m_waitedWith.empty() || m_waitedWith.back() != status) m_waitedWith.push_back(status);
    });
    if (c.moment == Moment::kAfterItsRestart) moment.ArmAtFinish(m_unit);
    if (c.route->bRestore) {
      Dlg().OnBnClickedRestore();
      ASSERT_EQ(Dlg().m_nPage, 4) << Status();
      RunRestoreLoad();
      if (c.moment == Moment::kBeforeTheTransfer) moment.Arm();
      Dlg().OnBnClickedAction();
      ASSERT_TRUE(Pump([&] { return !FirmwareRestore().IsDownloading(); }));
    } else {
      Download(m_fixture.Data().File("saved.img"));
      if (c.moment == Moment::kBeforeTheTransfer) moment.Arm();
      Dlg().OnBnClickedAction();
    }
    QCoreApplication::processEvents();
    bool bInTheWait = false;
    std::function<void()> atTheWait;
    if (c.moment == Moment::kInTheWait) {
      atTheWait = [&] {
        bInTheWait = true;
        AtTheMoment(c);
      };
    }
    ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg(), &m_bus.Dfu(), &m_nWaitLooks, atTheWait));
    QCoreApplication::processEvents();
    if (c.moment == Moment::kInTheWait) {
      ASSERT_TRUE(bInTheWait) << "the wait never came: " << Status();
    } else {
      ASSERT_TRUE(moment.Ran()) << "the moment never came: " << Status();
    }
  }

  // The questions the unit left unanswered (it answers every one until it
  // falls silent).
  int Unanswered() const {
    int n = 0;
    for (const auto& device : m_unit.All()) {
      for (const sim::SimExchange& e : device->Exchanges()) n += e.taken && !e.answered ? 1 : 0;
    }
    return n;
  }

  // Whether the route looks for the unit after its restart only in the wait
  // for the device (the worker does not reopen it).
  static bool OnlyTheWaitLooks(const Route& route) {
    return route.form == Form::kParts || route.form == Form::kTwoInterfaces;
  }

  BusUnit m_unit;
  BusUnit m_other;
  int m_nUnitAtTheMoment = 0;
  int m_nWaitLooks = 0;
  // What the status line said in the act's waits after the moment.
  std::mutex m_mutex;
  std::vector<std::string> m_waitedWith;
  long long m_nSilentFrom = -1;
  testsupport::RouteFirmware m_firmware;
};

TEST_P(UnitMoments, TheActReachesOnlyTheUnitOrEndsSayingWhy) {
  const Case& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Stage(c));
  ASSERT_NO_FATAL_FAILURE(Act(c));
  const std::string success = c.route->bRestore ? "Firmware restored successfully" : "Firmware updated successfully";
  const std::string failed = c.route->bRestore ? "Failed to restore firmware" : "Failed to update firmware";
  std::ostringstream seen;
  seen << "status: " << Status() << "; changing requests: the unit " << m_unit.Changes() << " (" << m_nUnitAtTheMoment
       << " before the moment), the other unit " << m_other.Changes();
  EXPECT_EQ(m_other.Changes(), 0) << seen.str();
  const std::string reason = ExpectedReason(c);
  if (reason.empty()) {
    EXPECT_EQ(Status(), success) << seen.str();
    EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMajor, c.route->bRestore ? 1 : 2) << "the unit took it";
  } else {
    EXPECT_EQ(Status().rfind(failed, 0), 0u) << seen.str();
    EXPECT_NE(Status().find(reason), std::string::npos) << "the window says why: " << reason << "; " << seen.str();
  }
  switch (c.situation) {
    case Situation::kElsewhere:
    case Situation::kPulledBesideAnother:
    case Situation::kPulledAnotherPluggedIn:
      // Nothing tells that what is there is the unit: nothing more goes to
      // any device.
      EXPECT_EQ(m_unit.Changes(), m_nUnitAtTheMoment) << seen.str();
      // A worker that waits for it meanwhile says that another device is
      // connected, where it found one.
      if (c.situation != Situation::kElsewhere && !OnlyTheWaitLooks(*c.route) && c.moment != Moment::kInTheWait) {
        std::lock_guard lock(m_mutex);
        const std::string other = GetStrOtherDeviceConnected(LANG_ENGLISH);
        EXPECT_TRUE(std::any_of(m_waitedWith.begin(), m_waitedWith.end(),
                                [&](const std::string& s) { return s.find(other) != std::string::npos; }))
            << seen.str();
      }
      break;
    case Situation::kSilent:
    case Situation::kSilentBesideAnother:
      if (c.moment == Moment::kAfterItsRestart && OnlyTheWaitLooks(*c.route)) {
        // The wait for a unit back from its restart asks it again at each
        // look, one question a look, as a unit may not answer yet; what it
        // is, the identification that follows shows.
        EXPECT_LE(Unanswered(), m_nWaitLooks) << seen.str();
        break;
      }
      // Learnt once: one question left unanswered, the act over within one
      // reply time-out of it on the unit's own clock.
      EXPECT_EQ(Unanswered(), 1) << seen.str();
      EXPECT_LE(m_unit.interfaces.front()->ElapsedMs() - m_nSilentFrom, kHidReplyTimeoutMs * 13 / 10) << seen.str();
      break;
    default: break;
  }
}

const Route kRoutes[] = {
    {"Parts", 0x6010, Form::kParts, false},
    {"TwoInterfaces", 0x4310, Form::kTwoInterfaces, false},
    {"Image", 0x3340, Form::kImage, false},
    {"CommandReports", 0x6811, Form::kCommandReports, false},
    {"Restore", 0x3340, Form::kImage, true},
};

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const Route& route : kRoutes) {
    for (Moment moment : {Moment::kBeforeTheTransfer, Moment::kAfterItsRestart, Moment::kInTheWait}) {
      // The unit of two is not looked for afresh before its parts go.
      if (route.form == Form::kTwoInterfaces && moment == Moment::kBeforeTheTransfer) continue;
      for (Situation situation :
           {Situation::kBackAtItsPlace, Situation::kElsewhere, Situation::kElsewhereTellingIt,
            Situation::kPulledBesideAnother, Situation::kPulledAnotherPluggedIn, Situation::kSilent,
            Situation::kSilentBesideAnother}) {
        // In the wait: the unit back, or gone with another unit there.
        if (moment == Moment::kInTheWait && situation != Situation::kBackAtItsPlace &&
            situation != Situation::kPulledBesideAnother && situation != Situation::kPulledAnotherPluggedIn) {
          continue;
        }
        cases.push_back({&route, moment, situation});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Routes, UnitMoments, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.route->name) + "_" + MomentName(info.param.moment) + "_" +
                                  SituationName(info.param.situation);
                         });

// Whether every request the unit received asked for its address (and
// nothing else reached it).
bool OnlyAskedItsAddress(const BusUnit& unit) {
  for (const auto& device : unit.All()) {
    for (const std::vector<uint8_t>& request : device->Requests()) {
      if (testsupport::CommandOf(*device, request) != HIDCMD_GET_ADDRESS) return false;
    }
  }
  return true;
}

// The places of the unit's interfaces on the bus now (one for the
// interfaces of one USB device).
std::vector<std::string> PlacesOf(const BusUnit& unit) {
  std::vector<std::string> places;
  for (const auto& device : unit.interfaces) {
    if (std::find(places.begin(), places.end(), device->Place()) == places.end()) places.push_back(device->Place());
  }
  return places;
}

// The moment between the unit's recognition and an act's first find, for
// every act on the unit (an update on each route, a restore, a write of
// each settings page): the unit comes back at its place in its update mode
// (it tells no address), comes back elsewhere telling it or not, or is
// pulled as another unit of its model that tells no address is plugged in
// at a place of its own. The window keeps where it recognised the unit: the
// unit back there is the unit, as ever (a retry after a broken update), and
// so is the unit that tells its address anywhere (the window then knows its
// new place); an interface elsewhere that tells none is asked its address
// and nothing else, and the act ends failed saying why: a device of the
// model is connected elsewhere and does not tell whether it is the unit.
class FirstFind : public UnitMoments {
 protected:
  // The settings page's edit.
  void Edit(int nPage) {
    CDeviceProfile& edited = Dlg().GetSettingsPage(nPage)->m_profileEdited;
    switch (nPage) {
      case 5: edited.m_nSidetone ^= 1; break;
      case 6: edited.m_nFmPreset[0] = edited.m_nFmPreset[0] == 8810 ? 9010 : 8810; break;
      default: edited.m_strSpeedDial[0] = "5550123"; break;
    }
  }

  // The act, the moment coming before its first find.
  void ActAfterTheMoment(const Case& c) {
    const int nPage = c.route->nSettingsPage;
    if (nPage != 0) {
      Dlg().GoToPage(nPage);
      ASSERT_EQ(Dlg().m_nPage, nPage) << Status();
      Edit(nPage);
    } else if (c.route->bRestore) {
      Dlg().OnBnClickedRestore();
      ASSERT_EQ(Dlg().m_nPage, 4) << Status();
      RunRestoreLoad();
    } else {
      Download(m_fixture.Data().File("saved.img"));
    }
    if (c.situation == Situation::kPulledAnotherPluggedIn) m_other.TellNoAddress();
    AtTheMoment(c);
    m_nUnitAtTheMoment = m_unit.Changes();
    // The unit found at its new place by its address restarts there into
    // a mode where it tells none: the act, and the identification after
    // it, go on from where the act found it.
    testsupport::MomentHook restart(m_clock.m_onTime);
    restart.Set([this] { m_unit.TellNoAddress(); });
    if (c.situation == Situation::kElsewhereTellingIt) restart.ArmAtFinish(m_unit);
    Dlg().OnBnClickedAction();
    if (nPage != 0) {
      ASSERT_TRUE(Pump([&] { return Dlg().m_bBusy == 0; })) << Status();
      return;
    }
    if (c.route->bRestore) {
      ASSERT_TRUE(Pump([&] { return !FirmwareRestore().IsDownloading(); }));
    }
    QCoreApplication::processEvents();
    ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg(), &m_bus.Dfu(), &m_nWaitLooks));
    QCoreApplication::processEvents();
  }
};

TEST_P(FirstFind, TakesTheUnitAtItsPlaceOrByItsAddressAndNoOtherUnit) {
  const Case& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Stage(c));
  const UnitIdentity recognised = Dlg().m_recognisedUnit;
  ASSERT_TRUE(recognised.TellsAddress());
  ASSERT_EQ(recognised.places, PlacesOf(m_unit)) << "kept with the unit from its recognition";
  ASSERT_NO_FATAL_FAILURE(ActAfterTheMoment(c));
  const int nPage = c.route->nSettingsPage != 0 ? c.route->nSettingsPage : c.route->bRestore ? 4 : 3;
  std::ostringstream seen;
  seen << "status: " << Status() << "; requests: the unit " << m_unit.Requests() << " (" << m_unit.Changes()
       << " changing), the other unit " << m_other.Requests() << " (" << m_other.Changes() << " changing)";
  EXPECT_EQ(m_other.Changes(), 0) << seen.str();
  EXPECT_TRUE(OnlyAskedItsAddress(m_other)) << seen.str();
  switch (c.situation) {
    case Situation::kBackAtItsPlace:
    case Situation::kElsewhereTellingIt:
      EXPECT_EQ(Status(), GetStrOperationSucceeded(nPage, Dlg().m_nUsbStatus, LANG_ENGLISH)) << seen.str();
      EXPECT_GT(m_unit.Changes(), m_nUnitAtTheMoment) << seen.str();
      // Still known as itself, by the address it told at its recognition,
      // and where it was found now.
      EXPECT_EQ(Dlg().m_recognisedUnit.addresses, recognised.addresses) << seen.str();
      EXPECT_EQ(Dlg().m_recognisedUnit.places, PlacesOf(m_unit)) << seen.str();
      break;
    default: {
      EXPECT_EQ(m_unit.Changes(), m_nUnitAtTheMoment) << seen.str();
      // The device there elsewhere, telling nothing of who it is, is not
      // said to be disconnected: it is connected.
      const std::string reason =
          c.route->nSettingsPage != 0 ? GetStrNotRecognizedDevice(LANG_ENGLISH) : GetStrUnitElsewhere(LANG_ENGLISH);
      EXPECT_EQ(Status().find(GetStrDeviceDisconnected(LANG_ENGLISH)), std::string::npos) << seen.str();
      EXPECT_EQ(Status().rfind(GetStrOperationFailed(nPage, Dlg().m_nUsbStatus, LANG_ENGLISH), 0), 0u) << seen.str();
      EXPECT_NE(Status().find(reason), std::string::npos) << "the window says why: " << reason << "; " << seen.str();
      // The window never takes what was there as its unit (it forgets
      // the unit gone, or keeps it as it was).
      if (Dlg().m_recognisedUnit.IsKnown()) {
        EXPECT_EQ(Dlg().m_recognisedUnit.addresses, recognised.addresses) << seen.str();
        EXPECT_EQ(Dlg().m_recognisedUnit.places, recognised.places) << seen.str();
      }
      break;
    }
  }
}

// The writes of the settings pages (the update routes are the table's).
const Route kWriteRoutes[] = {
    {"Save", 0x3340, Form::kImage, false, 5},
    {"SaveFm", 0x3310, Form::kImage, false, 6},
    {"SaveSpeedDial", 0x3340, Form::kImage, false, 7},
};

std::vector<Case> FirstFindCases() {
  std::vector<const Route*> routes;
  for (const Route& route : kRoutes) routes.push_back(&route);
  for (const Route& route : kWriteRoutes) routes.push_back(&route);
  std::vector<Case> cases;
  for (const Route* route : routes) {
    for (Situation situation : {Situation::kBackAtItsPlace, Situation::kElsewhere, Situation::kElsewhereTellingIt,
                                Situation::kPulledAnotherPluggedIn}) {
      cases.push_back({route, Moment::kBeforeTheTransfer, situation});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Acts, FirstFind, ::testing::ValuesIn(FirstFindCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.route->name) + "_" + SituationName(info.param.situation);
                         });

// The identification after a write the unit took continues the write's
// trail, from the unit's place: the unit back there in its update mode is
// recognised as itself (its address kept), another unit that tells no
// address elsewhere is asked its address and nothing else, and the window
// keeps the unit the write found.
class IdentificationAfterAWrite : public UnitMoments {
 protected:
  // SAVE of page 5 with situation coming before the identification after
  // it (and with it, where bOtherPluggedIn, the other unit, telling its own
  // address).
  void SaveThen(Situation situation, bool bOtherPluggedIn = false) {
    const Route route = {"Save", 0x3340, Form::kImage, false, 5};
    ASSERT_NO_FATAL_FAILURE(Stage({&route, Moment::kBeforeTheTransfer, situation}));
    m_recognised = Dlg().m_recognisedUnit;
    Dlg().GoToPage(5);
    ASSERT_EQ(Dlg().m_nPage, 5);
    Dlg().GetSettingsPage(5)->m_profileEdited.m_nSidetone ^= 1;
    Dlg().SetExchangeObserver([this, situation, bOtherPluggedIn] {
      if (Dlg().m_nPage != 2 || m_bMomentCame) return;
      m_bMomentCame = true;
      if (situation == Situation::kPulledAnotherPluggedIn) m_other.TellNoAddress();
      AtTheMoment({nullptr, Moment::kBeforeTheTransfer, situation});
      if (bOtherPluggedIn) m_other.Plug();
    });
    Dlg().OnBnClickedAction();
    ASSERT_TRUE(Pump([&] { return Dlg().m_bBusy == 0; })) << Status();
    Dlg().SetExchangeObserver({});
    ASSERT_TRUE(m_bMomentCame) << Status();
  }

  UnitIdentity m_recognised;
  bool m_bMomentCame = false;
};

TEST_F(IdentificationAfterAWrite, TakesTheUnitAtItsPlaceAndNoOtherUnit) {
  for (Situation situation : {Situation::kBackAtItsPlace, Situation::kPulledAnotherPluggedIn}) {
    SCOPED_TRACE(SituationName(situation));
    ASSERT_NO_FATAL_FAILURE(SaveThen(situation));
    const std::string saved = GetStrOperationSucceeded(5, Dlg().m_nUsbStatus, LANG_ENGLISH);
    std::ostringstream seen;
    seen << "status: " << Status() << "; the other unit: " << m_other.Requests() << " requests";
    EXPECT_EQ(m_other.Changes(), 0) << seen.str();
    EXPECT_TRUE(OnlyAskedItsAddress(m_other)) << seen.str();
    EXPECT_EQ(Dlg().m_recognisedUnit.addresses, m_recognised.addresses) << seen.str();
    EXPECT_EQ(Dlg().m_recognisedUnit.places, m_recognised.places) << seen.str();
    if (situation == Situation::kBackAtItsPlace) {
      EXPECT_EQ(Status(), saved) << seen.str();
    } else {
      EXPECT_EQ(Status().rfind(saved + ".\n" + GetStrNotRecognisedAgain(LANG_ENGLISH), 0), 0u) << seen.str();
    }
    // The next on a bus of its own.
    m_unit.Pull();
    m_other.Pull();
    m_bMomentCame = false;
  }
}

// The window knows the unit where an act found it by its address, also
// where the act then failed: a write the unit refused after it was found
// at another place, then the unit there in its update mode, telling no
// address, takes the next write; and the identification after a write
// goes on from where the write found it.
TEST_F(IdentificationAfterAWrite, TheUnitIsKnownWhereAnActFoundItByItsAddress) {
  const Route route = {"Save", 0x3340, Form::kImage, false, 5};
  ASSERT_NO_FATAL_FAILURE(Stage({&route, Moment::kBeforeTheTransfer, Situation::kElsewhereTellingIt}));
  const UnitIdentity recognised = Dlg().m_recognisedUnit;
  m_unit.MoveElsewhere(m_bus);
  ASSERT_NE(PlacesOf(m_unit), recognised.places);
  auto bRefuse = std::make_shared<std::atomic<bool>>(true);
  m_unit.interfaces.front()->SetHandler(
      HIDCMD_SET_PARAM, [bRefuse](sim::SimHidDevice& device, const std::vector<uint8_t>& request) {
        return *bRefuse ? sim::SimAnswer::Status(sim::kSimStatusRefused) : device.DefaultAnswer(request);
      });
  Dlg().GoToPage(5);
  ASSERT_EQ(Dlg().m_nPage, 5);
  Dlg().GetSettingsPage(5)->m_profileEdited.m_nSidetone ^= 1;
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(Pump([&] { return Dlg().m_bBusy == 0; })) << Status();
  ASSERT_EQ(Status().rfind(GetStrOperationFailed(5, Dlg().m_nUsbStatus, LANG_ENGLISH), 0), 0u) << Status();
  EXPECT_EQ(Dlg().m_recognisedUnit.places, PlacesOf(m_unit)) << "the window knows where the write found it";

  // In its update mode at its new place, through the write and the
  // identification after it.
  *bRefuse = false;
  m_unit.TellNoAddress();
  const int nBefore = m_unit.Changes();
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(Pump([&] { return Dlg().m_bBusy == 0; })) << Status();
  EXPECT_EQ(Status(), GetStrOperationSucceeded(5, Dlg().m_nUsbStatus, LANG_ENGLISH));
  EXPECT_GT(m_unit.Changes(), nBefore);
  EXPECT_EQ(Dlg().m_recognisedUnit.addresses, recognised.addresses);
  EXPECT_EQ(Dlg().m_recognisedUnit.places, PlacesOf(m_unit));
}

// The identification after a write continues the write's trail: a unit the
// write found by its address at another place, telling none at the
// identification (restarting in its update mode), is the unit there.
TEST_F(IdentificationAfterAWrite, GoesOnFromWhereTheWriteFoundTheUnit) {
  const Route route = {"Save", 0x3340, Form::kImage, false, 5};
  ASSERT_NO_FATAL_FAILURE(Stage({&route, Moment::kBeforeTheTransfer, Situation::kElsewhereTellingIt}));
  const UnitIdentity recognised = Dlg().m_recognisedUnit;
  m_unit.MoveElsewhere(m_bus);
  Dlg().GoToPage(5);
  ASSERT_EQ(Dlg().m_nPage, 5);
  Dlg().GetSettingsPage(5)->m_profileEdited.m_nSidetone ^= 1;
  Dlg().SetExchangeObserver([this] {
    if (Dlg().m_nPage == 2) m_unit.TellNoAddress();
  });
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(Pump([&] { return Dlg().m_bBusy == 0; })) << Status();
  Dlg().SetExchangeObserver({});
  EXPECT_EQ(Status(), GetStrOperationSucceeded(5, Dlg().m_nUsbStatus, LANG_ENGLISH));
  EXPECT_EQ(Dlg().m_recognisedUnit.addresses, recognised.addresses);
  EXPECT_EQ(Dlg().m_recognisedUnit.places, PlacesOf(m_unit));
}

// The identification after a write on a unit that has stopped answering
// learns it once, from the question that finds it: it ends within one
// reply time-out of it and says that the device does not answer, also
// beside another unit of its model that tells its own address.
TEST_F(IdentificationAfterAWrite, ASilentUnitIsAskedOnceAndSaidNotToAnswer) {
  for (bool bBesideAnother : {false, true}) {
    SCOPED_TRACE(bBesideAnother ? "beside another unit" : "alone");
    ASSERT_NO_FATAL_FAILURE(SaveThen(Situation::kSilent, bBesideAnother));
    std::ostringstream seen;
    seen << "status: " << Status() << "; unanswered: " << Unanswered();
    EXPECT_EQ(Unanswered(), 1) << seen.str();
    EXPECT_LE(m_unit.interfaces.front()->ElapsedMs() - m_nSilentFrom, kHidReplyTimeoutMs * 13 / 10) << seen.str();
    EXPECT_NE(Status().find(GetStrDeviceSilent(LANG_ENGLISH)), std::string::npos) << seen.str();
    EXPECT_EQ(Status().find(GetStrUnitNotTold(LANG_ENGLISH)), std::string::npos) << seen.str();
    EXPECT_EQ(m_other.Changes(), 0) << seen.str();
    m_unit.Pull();
    m_other.Pull();
    m_bMomentCame = false;
  }
}

// A save to a unit that has stopped answering learns it once: the
// question that finds it goes unanswered, and the save ends within one
// reply time-out of it, saying that the device did not answer; the unit is
// asked nothing more. Beside another unit of its model the same: a unit of
// two interfaces is asked at its first, where it was recognised, and the
// other unit, whose interfaces cannot be told from the unit's second, is
// asked nothing; one that answers there takes the save.
TEST_F(UnitMoments, ASaveToASilentUnitEndsAtItsFirstUnansweredQuestion) {
  static constexpr Route kParts = {"Parts", 0x6010, Form::kParts, false};
  static constexpr Route kTwoInterfaces = {"TwoInterfaces", 0x4310, Form::kTwoInterfaces, false};
  for (const Route* route : {&kParts, &kTwoInterfaces}) {
    for (bool bBesideAnother : {false, true}) {
      for (bool bSilent : {true, false}) {
        SCOPED_TRACE(std::string(route->name) + (bBesideAnother ? ", beside another unit" : ", alone") +
                     (bSilent ? ", silent" : ", answering"));
        // Answering alone, nothing is new.
        if (!bSilent && !bBesideAnother) continue;
        const Situation situation = bBesideAnother ? Situation::kSilentBesideAnother : Situation::kSilent;
        ASSERT_NO_FATAL_FAILURE(Stage({route, Moment::kBeforeTheTransfer, situation}));
        const int nOtherBefore = m_other.Requests();
        Dlg().GoToPage(5);
        ASSERT_EQ(Dlg().m_nPage, 5);
        Dlg().GetSettingsPage(5)->m_profileEdited.m_nSidetone ^= 1;
        if (bSilent) m_unit.FallSilent();
        m_nSilentFrom = m_unit.interfaces.front()->ElapsedMs();
        Dlg().OnBnClickedAction();
        ASSERT_TRUE(Pump([&] { return Dlg().m_bBusy == 0; }));
        std::ostringstream seen;
        seen << "status: " << Status() << "; unanswered: " << Unanswered() << "; the other unit: "
             << m_other.Requests() - nOtherBefore << " requests in the save";
        if (bSilent) {
          EXPECT_EQ(Status(), "Failed to save device setting. The device did not answer.") << seen.str();
          EXPECT_EQ(Unanswered(), 1) << seen.str();
          EXPECT_LE(m_unit.interfaces.front()->ElapsedMs() - m_nSilentFrom, kHidReplyTimeoutMs * 13 / 10)
              << seen.str();
          EXPECT_EQ(m_unit.Changes(), 0) << seen.str();
        } else {
          EXPECT_EQ(Status(), GetStrOperationSucceeded(5, Dlg().m_nUsbStatus, LANG_ENGLISH)) << seen.str();
          EXPECT_GT(m_unit.Changes(), 0) << seen.str();
        }
        EXPECT_EQ(m_other.Changes(), 0) << seen.str();
        if (route->form == Form::kTwoInterfaces) {
          EXPECT_EQ(m_other.Requests(), nOtherBefore) << seen.str();
        }
        // The next row on a bus of its own, the edit not saved dropped.
        if (bSilent) Dlg().m_dlgDeviceSetting.m_btnCancelChanges->click();
        m_unit.Pull();
        m_other.Pull();
      }
    }
  }
}

// An update and a restore of a unit of two interfaces whose second comes
// back late from the restart, another unit's lone interface plugged in
// meanwhile: whatever looks for the unit takes its own second once it is
// back, never the other's interface, whose place never joins the unit's;
// the other unit is sent nothing that changes it, and the act succeeds.
class SecondLate : public UnitMoments {};

TEST_P(SecondLate, AUnitOfTwoIsNeverJoinedByAnother) {
  const Route& route = *GetParam().route;
  ASSERT_NO_FATAL_FAILURE(Stage({&route, Moment::kAfterItsRestart, Situation::kBackAtItsPlace}));
  const std::vector<std::string> places = PlacesOf(m_unit);
  std::atomic<int> nWaits{-1};
  testsupport::MomentHook moment(m_clock.m_onTime);
  moment.Set([&] {
    m_unit.interfaces[1]->Unplug();
    m_other.interfaces[0]->Plug();
    nWaits = 0;
  });
  moment.SetAfter([&] {
    if (nWaits >= 0 && ++nWaits == 3) m_unit.interfaces[1]->Plug();
  });
  moment.ArmAtFinish(m_unit);
  if (route.bRestore) {
    Dlg().OnBnClickedRestore();
    ASSERT_EQ(Dlg().m_nPage, 4) << Status();
    RunRestoreLoad();
    Dlg().OnBnClickedAction();
    ASSERT_TRUE(Pump([&] { return !FirmwareRestore().IsDownloading(); }));
  } else {
    Download(m_fixture.Data().File("saved.img"));
    Dlg().OnBnClickedAction();
  }
  QCoreApplication::processEvents();
  ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg(), &m_bus.Dfu()));
  QCoreApplication::processEvents();
  std::ostringstream seen;
  seen << "status: " << Status() << "; the other unit: " << m_other.Requests() << " requests, " << m_other.Changes()
       << " changing";
  ASSERT_GE(nWaits.load(), 0) << "the moment never came; " << seen.str();
  EXPECT_EQ(m_other.Changes(), 0) << seen.str();
  EXPECT_TRUE(OnlyAskedItsAddress(m_other)) << seen.str();
  EXPECT_EQ(Status(), route.bRestore ? "Firmware restored successfully" : "Firmware updated successfully") << seen.str();
  EXPECT_EQ(Dlg().m_recognisedUnit.places, places) << seen.str();
}

const Route kUnitsOfTwo[] = {
    {"Update4310", 0x4310, Form::kTwoInterfaces, false},
    {"Restore4310", 0x4310, Form::kTwoInterfaces, true},
    {"Update4210", 0x4210, Form::kTwoInterfaces, false},
    {"Restore4210", 0x4210, Form::kTwoInterfaces, true},
};

INSTANTIATE_TEST_SUITE_P(UnitsOfTwo, SecondLate,
                         ::testing::Values(Case{&kUnitsOfTwo[0], Moment::kAfterItsRestart, Situation::kBackAtItsPlace},
                                           Case{&kUnitsOfTwo[1], Moment::kAfterItsRestart, Situation::kBackAtItsPlace},
                                           Case{&kUnitsOfTwo[2], Moment::kAfterItsRestart, Situation::kBackAtItsPlace},
                                           Case{&kUnitsOfTwo[3], Moment::kAfterItsRestart, Situation::kBackAtItsPlace}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.route->name); });

// An update of a unit that has stopped answering since it was identified
// learns it once, from the question that finds it: the update ends within
// one reply time-out, nothing sent, saying that the device does not answer.
// The model whose header shows a hardware revision, the window holding none
// of the unit, is not asked it then either.
TEST_F(UnitMoments, AnUpdateOfASilentUnitEndsAtItsFirstUnansweredQuestion) {
  for (const Route& route :
       {Route{"Parts", 0x6010, Form::kParts, false}, Route{"Image", 0x3340, Form::kImage, false},
        Route{"HardwareRevision", 0x4210, Form::kTwoInterfaces, false}}) {
    SCOPED_TRACE(route.name);
    ASSERT_NO_FATAL_FAILURE(Stage({&route, Moment::kBeforeTheTransfer, Situation::kSilent}));
    Dlg().ForgetHardwareRevision();
    Download(m_fixture.Data().File("saved.img"));
    m_unit.FallSilent();
    m_nSilentFrom = m_unit.interfaces.front()->ElapsedMs();
    Dlg().OnBnClickedAction();
    ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg(), &m_bus.Dfu()));
    EXPECT_EQ(Status(), "Failed to update firmware. " + GetStrDeviceNotAnswering(LANG_ENGLISH) + ".");
    EXPECT_EQ(Unanswered(), 1);
    EXPECT_LE(m_unit.interfaces.front()->ElapsedMs() - m_nSilentFrom, kHidReplyTimeoutMs * 13 / 10);
    EXPECT_EQ(m_unit.Changes(), 0);
    // The next route on a bus of its own.
    m_unit.Pull();
    m_other.Pull();
  }
}

// The link after a failed update of a unit of two interfaces, alone or
// beside another unit of its model there from the start: the update's
// first find asks the unit's first, where the unit was recognised, for its
// address, and nothing of the other unit; the unit then falls silent in the
// transfer (the job's own question left unanswered), or once the job has
// failed on a refused chunk (the link's own question left unanswered).
// That one question is all the unit leaves unanswered, the job over within
// one reply time-out of it; the status line keeps the failure the job told,
// never that the unit cannot be told from the other; the other unit is
// asked nothing.
TEST_F(UnitMoments, TheLinkAfterAFailedJobAsksASilentUnitOfTwoOnce) {
  enum class Silence { kInTheTransfer, kAfterTheFailure };
  static constexpr Route kTwoInterfaces = {"TwoInterfaces", 0x4310, Form::kTwoInterfaces, false};
  static constexpr Route kRevision = {"HardwareRevision", 0x4210, Form::kTwoInterfaces, false};
  for (const Route* route : {&kTwoInterfaces, &kRevision}) {
    for (Silence silence : {Silence::kInTheTransfer, Silence::kAfterTheFailure}) {
      for (bool bBesideAnother : {false, true}) {
        SCOPED_TRACE(std::string(route->name) +
                     (silence == Silence::kInTheTransfer ? ", silent in the transfer" : ", silent after the failure") +
                     (bBesideAnother ? ", beside another unit" : ", alone"));
        const Situation situation = bBesideAnother ? Situation::kSilentBesideAnother : Situation::kSilent;
        ASSERT_NO_FATAL_FAILURE(Stage({route, Moment::kBeforeTheTransfer, situation}));
        const int nOtherBefore = m_other.Requests();
        Download(m_fixture.Data().File("saved.img"));
        const std::shared_ptr<sim::SimHidDevice> first = m_unit.interfaces.front();
        if (silence == Silence::kAfterTheFailure) {
          m_unit.transfer->FailAt(sim::SimTransferStep::kData, 1, sim::SimTransferFault::kWrongAck);
        }
        m_nSilentFrom = -1;
        const std::size_t at = first->Rules().CommandAt();
        first->SetFaultPlan([&, at](int, const std::vector<uint8_t>& request) -> std::optional<sim::SimFault> {
          if (m_nSilentFrom >= 0 || request.size() <= at || request[at] != HIDCMD_PART_DATA) return std::nullopt;
          m_nSilentFrom = first->ElapsedMs();
          // Silent from this question on, or from the next.
          const int nFrom = silence == Silence::kInTheTransfer ? 0 : 1;
          for (const auto& device : m_unit.interfaces) device->FallSilentAfter(device == first ? nFrom : 0);
          return std::nullopt;
        });
        Dlg().OnBnClickedAction();
        ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg(), &m_bus.Dfu()));
        first->SetFaultPlan(nullptr);
        std::ostringstream seen;
        seen << "status: " << Status() << "; unanswered: " << Unanswered() << "; the other unit: "
             << m_other.Requests() - nOtherBefore << " requests in the act";
        ASSERT_GE(m_nSilentFrom, 0) << "the firmware never moved: " << seen.str();
        EXPECT_EQ(Unanswered(), 1) << seen.str();
        EXPECT_LE(first->ElapsedMs() - m_nSilentFrom, kHidReplyTimeoutMs * 13 / 10) << seen.str();
        EXPECT_EQ(Status(), "Failed to update firmware. " + GetStrCannotGetStatus(LANG_ENGLISH) + ".") << seen.str();
        EXPECT_EQ(m_other.Requests(), nOtherBefore) << seen.str();
        EXPECT_EQ(Dlg().m_nPage, 3) << seen.str();
        EXPECT_EQ(Dlg().m_bRecognized, 1) << seen.str();
        // The next row on a bus of its own.
        m_unit.Pull();
        m_other.Pull();
      }
    }
  }
}

// The request that switches a unit into its update mode may go unanswered
// as the unit restarts its interface: that is no silence, and the unit,
// back where it was, is asked its identity and updated.
TEST_F(UnitMoments, AnUnansweredSwitchIsARestartNotASilence) {
  const Route route = {"Parts", 0x6010, Form::kParts, false};
  ASSERT_NO_FATAL_FAILURE(Stage({&route, Moment::kBeforeTheTransfer, Situation::kSilent}));
  Download(m_fixture.Data().File("saved.img"));
  m_unit.interfaces.front()->InjectFaultOn(HIDCMD_PART_DATA_LAST, -1, {sim::SimFaultKind::NoReply});
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg(), &m_bus.Dfu()));
  EXPECT_EQ(Status().find(GetStrDeviceNotAnswering(LANG_ENGLISH)), std::string::npos) << Status();
  EXPECT_GT(m_unit.Changes(), 0) << Status();
}

// The session ends (a logout) once the unit has taken its firmware and
// restarted, as it is pulled and another unit of its model is plugged in:
// the firmware has moved, so the window waits for the update to end, and
// the standard error says how it failed, the recognised unit not back -
// whether the worker was to reopen it or the window waited for it - before
// the program goes.
class SessionEndWhileAway : public UnitMoments {};

TEST_P(SessionEndWhileAway, NamesTheFailure) {
  const Case& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Stage(c));
  m_answers.m_bAnswer = false;  // nobody answers a box: the session ends over it
  Dlg().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dlg()));
  CCloseOnSignals closer(Dlg());
  testsupport::MomentHook moment(m_clock.m_onTime);
  moment.Set([this, c] {
    AtTheMoment(c);
    ASSERT_EQ(::raise(SIGTERM), 0);
  });
  moment.ArmAtFinish(m_unit);
  Download(m_fixture.Data().File("saved.img"));
  testing::internal::CaptureStderr();
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(Pump([&] { return closer.IsPending(); })) << Status();
  EXPECT_TRUE(Dlg().isVisible()) << "the firmware has moved: the window waits for the update";
  ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg(), &m_bus.Dfu()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Dlg().isVisible(); }, 5000)) << Status();
  const std::string failure = "Failed to update firmware. " + ExpectedReason(c) +
                              (OnlyTheWaitLooks(*c.route) ? "[9][12]" : "[5][qb]");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            std::string(testsupport::kCloseWaitsLine) + testsupport::SessionEndFailedLine(failure));
  EXPECT_EQ(m_other.Changes(), 0);
}

const Route kSessionRoutes[] = {
    {"Parts", 0x6010, Form::kParts, false},
    {"Image", 0x3340, Form::kImage, false},
};

INSTANTIATE_TEST_SUITE_P(Routes, SessionEndWhileAway,
                         ::testing::Values(Case{&kSessionRoutes[0], Moment::kAfterItsRestart,
                                                Situation::kPulledAnotherPluggedIn},
                                           Case{&kSessionRoutes[1], Moment::kAfterItsRestart,
                                                Situation::kPulledAnotherPluggedIn}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.route->name);
                         });

// The two-chip unit: its two chips' interfaces found afresh after their
// restart, as the unit's (its first tells its address there, or, where it
// tells none, both are where the act left them), with the same situations;
// beside another two-chip unit there from the start, the unit is told by
// its first chip where it was recognised, and updated.
class TwoChipMoments : public testsupport::UpdatePageWindowTest, public ::testing::WithParamInterface<Situation> {
 protected:
  static constexpr int kModel = 0x5345;

  void SetUp() override {
    PreparePage();
    m_headset.ExpectBluetooth(0x21, m_bluetooth, {2, 1, 0, 0});
    m_headset.AddOwnConverter();
    Page().SetFlashLoaderSettings({"stm32flash", 115200, "8n1"});  // a pseudo-terminal has no parity
    m_unit.interfaces = {m_headset.first, m_headset.second};
    m_unit.name = "Alpha";
    // Another two-chip unit, away for now.
    for (uint16_t id : {uint16_t(0x5345), uint16_t(0x5346)}) {
      auto chip = m_bus.AddHidDevice(id);
      sim::SimFirmwareTransfer::Attach(chip)->ExpectParts({{0x21, m_bluetooth}});
      m_other.interfaces.push_back(chip);
    }
    m_other.Pull();
    Dlg().m_dlgDeviceRecognition.SetBlueCorePath(
        std::make_unique<testsupport::UnitsChipPath>(kModel, std::vector<const BusUnit*>{&m_unit, &m_other}));
    Dlg().m_nDeviceTarget = kModel;
    Dlg().GoToRecognitionPage(true, nullptr, 0);
    Dlg().OnBnClickedNext();
    ASSERT_EQ(Dlg().m_nPage, 3) << Status();
    RunServerCheck();
    testsupport::PackageBuilder b;
    b.Model(kModel).AddPart(0, 0x21, m_bluetooth).AddPart(1, 0x31, testsupport::IntelHexFile(m_mcu, 0x08000000));
    Browse(b.Build().bytes);
  }

  sim::SimTwoChipHeadset m_headset{m_bus, m_fixture.Data().Path() / "sysfs"};
  platform::ScopedLayers m_loaderLayers{m_headset.WithLoader(platform::Current())};
  std::string m_bluetooth = testsupport::PatternBytes(3000, 2);
  std::string m_mcu = testsupport::PatternBytes(1500, 3);
  BusUnit m_unit;
  BusUnit m_other;
};

TEST_P(TwoChipMoments, TheChipsAfterTheirRestartAreTheUnitsOrNothingIsSent) {
  const Situation situation = GetParam();
  int nAtTheMoment = -1;
  testsupport::MomentHook moment(m_clock.m_onTime);
  moment.Set([&] {
    // Both chips have taken their finish.
    if (m_headset.secondTransfer->Finishes() == 0) return;
    nAtTheMoment = m_unit.Changes();
    if (situation != Situation::kElsewhereTellingIt) m_unit.TellNoAddress();
    switch (situation) {
      case Situation::kBackAtItsPlace: break;  // as they restarted
      case Situation::kElsewhere:
      case Situation::kElsewhereTellingIt: m_unit.MoveElsewhere(m_bus); break;
      case Situation::kPulledBesideAnother: m_unit.Pull(); break;
      case Situation::kSilentBesideAnother: m_unit.FallSilent(); break;
      case Situation::kPulledAnotherPluggedIn:
        m_unit.Pull();
        m_other.Plug();
        break;
      case Situation::kSilent: m_unit.FallSilent(); break;
    }
  });
  moment.ArmAtFinish(m_unit);
  // Another two-chip unit there from the start: the unit's first chip, where
  // it was recognised, tells it.
  if (situation == Situation::kPulledBesideAnother || situation == Situation::kSilentBesideAnother) m_other.Plug();
  const int nOtherBefore = m_other.Requests();
  Dlg().OnBnClickedAction();
  RunUntilTheJobEnds();
  ASSERT_GE(nAtTheMoment, 0) << "the moment never came: " << Status();
  std::ostringstream seen;
  seen << "status: " << Status() << "; changing requests: the unit " << m_unit.Changes() << " (" << nAtTheMoment
       << " before the moment), the other unit " << m_other.Changes();
  EXPECT_EQ(m_other.Changes(), 0) << seen.str();
  if (situation == Situation::kPulledBesideAnother || situation == Situation::kSilentBesideAnother) {
    // Silent at its place, the unit's first is all that is asked; gone, the
    // other unit's first is asked its address, and nothing else.
    if (situation == Situation::kSilentBesideAnother) {
      EXPECT_EQ(m_other.Requests(), nOtherBefore) << "the other unit is asked nothing; " << seen.str();
    } else {
      EXPECT_TRUE(OnlyAskedItsAddress(m_other)) << seen.str();
    }
    EXPECT_EQ(m_headset.secondTransfer->Finishes(), 1) << "the unit took its firmware; " << seen.str();
  }
  switch (situation) {
    case Situation::kBackAtItsPlace:
    case Situation::kElsewhereTellingIt:
    case Situation::kSilent:  // its greetings are not looked at; the wait asks it again, look by look
      EXPECT_EQ(Status(), "Firmware updated successfully") << seen.str();
      break;
    case Situation::kSilentBesideAnother:
      EXPECT_EQ(Status().rfind("Failed to update firmware. " + GetStrDeviceNotAnswering(LANG_ENGLISH), 0), 0u)
          << seen.str();
      break;
    default:
      EXPECT_EQ(Status(), "Failed to update firmware. " + GetStrDeviceDisconnected(LANG_ENGLISH) + "[35]")
          << seen.str();
      EXPECT_EQ(m_unit.Changes(), nAtTheMoment) << seen.str();
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Situations, TwoChipMoments,
                         ::testing::Values(Situation::kBackAtItsPlace, Situation::kElsewhere,
                                           Situation::kElsewhereTellingIt, Situation::kPulledBesideAnother,
                                           Situation::kPulledAnotherPluggedIn, Situation::kSilent,
                                           Situation::kSilentBesideAnother),
                         [](const ::testing::TestParamInfo<Situation>& info) { return SituationName(info.param); });

// The two-chip unit whose second chip comes back late from its restart,
// another two-chip unit's first chip plugged in meanwhile in its update mode
// (it tells no address), its second away: the looks after the restart take
// the unit's own second once it is back, never the other's chip, whose
// place never joins the unit's; the other unit is sent nothing.
TEST_F(TwoChipMoments, ASecondChipBackLateIsTheUnitsOwn) {
  const std::vector<std::string> places = {m_headset.first->Place(), m_headset.second->Place()};
  m_other.interfaces[0]->SetPlace("1-9.1");
  m_other.interfaces[1]->SetPlace("1-9.2");
  std::atomic<int> nWaits{-1};
  testsupport::MomentHook moment(m_clock.m_onTime);
  moment.Set([&] {
    if (m_headset.secondTransfer->Finishes() == 0) return;
    m_headset.second->Unplug();
    const auto& otherFirst = m_other.interfaces[0];
    otherFirst->SetProductId(0xD340);
    otherFirst->SetHandler(HIDCMD_GET_ADDRESS, [](sim::SimHidDevice&, const std::vector<uint8_t>&) {
      return sim::SimAnswer::Status(sim::kSimStatusRefused);
    });
    otherFirst->Plug();
    nWaits = 0;
  });
  moment.SetAfter([&] {
    if (nWaits >= 0 && ++nWaits == 3) m_headset.second->Plug();
  });
  moment.ArmAtFinish(m_unit);
  Dlg().OnBnClickedAction();
  RunUntilTheJobEnds();
  std::ostringstream seen;
  seen << "status: " << Status() << "; the other unit: " << m_other.Requests() << " requests, "
       << m_other.Changes() << " changing";
  ASSERT_GE(nWaits.load(), 3) << seen.str();
  EXPECT_EQ(m_other.Changes(), 0) << seen.str();
  EXPECT_TRUE(OnlyAskedItsAddress(m_other)) << seen.str();
  EXPECT_EQ(Status(), "Firmware updated successfully") << seen.str();
  EXPECT_EQ(Dlg().m_recognisedUnit.places, places) << seen.str();
}


// A restore whose identification afterwards does not find the unit (it is
// away for a moment) hands over to the identification NEXT runs, on the
// window's own timers: the archived settings go with it, to the unit
// restored alone, found by the address it tells. The restore is said
// succeeded only once they are on the unit; a unit that refuses them ends
// it failed with the note; another unit, or one that tells no address, is
// written nothing, and the restore is failed.
enum class AtTheHandover {
  kBack,             // the unit is back
  kBackRefusing,     // ... and refuses the settings written to it
  kBackTellingNone,  // ... and tells no address (nothing tells that it is the unit)
  kOther,            // another unit of the model is there in its place
  kOtherTellingNone, // ... one that tells no address
  kStillAway,        // the unit is still away; back for the user's NEXT on the page
};

const char* AtTheHandoverName(AtTheHandover at) {
  switch (at) {
    case AtTheHandover::kBack: return "Back";
    case AtTheHandover::kBackRefusing: return "BackRefusing";
    case AtTheHandover::kBackTellingNone: return "BackTellingNone";
    case AtTheHandover::kOther: return "Other";
    case AtTheHandover::kOtherTellingNone: return "OtherTellingNone";
    case AtTheHandover::kStillAway: return "StillAway";
  }
  return "?";
}

void PrintTo(AtTheHandover at, std::ostream* os) { *os << AtTheHandoverName(at); }

class HandedOverRestore : public testsupport::UpdatePageWindowTest,
                          public ::testing::WithParamInterface<AtTheHandover> {
 protected:
  static constexpr int kModel = 0x3340;

  // The unit identified, and its restore page loaded with the backup of the
  // firmware it ran (1.2) and the settings archived then.
  void SetUp() override {
    PreparePage();
    const std::string name = GetModelName(kModel, 1);
    m_server.SetBody("Revisions", name + ":v1.2:backup.img\n");
    m_server.SetBody("backup.img", m_firmware.Package(kModel, Form::kImage, true));
    WriteArchive(testsupport::ArchivedSettings(kModel, 1, 2));
    m_unit = testsupport::MakeBusUnit(m_bus, kModel, Form::kImage, m_firmware, "Alpha");
    m_other = testsupport::MakeBusUnit(m_bus, kModel, Form::kImage, m_firmware, "Beta");
    m_other.Pull();
    Dlg().m_nDeviceTarget = kModel;
    Dlg().GoToRecognitionPage(true, nullptr, 0);
    Dlg().OnBnClickedNext();
    ASSERT_EQ(Dlg().m_nPage, 3) << Status();
    RunServerCheck();
    Dlg().OnBnClickedRestore();
    ASSERT_EQ(Dlg().m_nPage, 4) << Status();
    RunRestoreLoad();
    QObject::connect(&Dlg(), &CUpdaterDlg::OperationEnded, &m_watch,
                     [this](const OperationOutcome& o) { m_told.push_back(o.kind); });
  }

  // RESTORE, the pages running their own timers: the unit is away at the
  // identification after it, and, at the one NEXT runs, as at says.
  void RestoreWithTheUnitAway(AtTheHandover at) {
    Dlg().SetExchangeObserver([this, at] {
      if (Dlg().m_nPage != 2) return;
      ++m_nIdentifications;
      if (m_nIdentifications == 1) {
        m_unit.Pull();
        return;
      }
      if (m_nIdentifications != 2) return;
      m_nUnitBefore = m_unit.Changes();
      switch (at) {
        case AtTheHandover::kBackRefusing:
          m_unit.interfaces.front()->SetHandler(HIDCMD_SET_PARAM, [](sim::SimHidDevice&, const std::vector<uint8_t>&) {
            return sim::SimAnswer::Status(sim::kSimStatusRefused);
          });
          m_unit.Plug();
          break;
        case AtTheHandover::kBackTellingNone: m_unit.TellNoAddress(); [[fallthrough]];
        case AtTheHandover::kBack: m_unit.Plug(); break;
        case AtTheHandover::kOtherTellingNone: m_other.TellNoAddress(); [[fallthrough]];
        case AtTheHandover::kOther: m_other.Plug(); break;
        case AtTheHandover::kStillAway: break;
      }
    });
    Page().SetManualTimers(false);
    FirmwareRestore().SetManualTimers(false);
    Dlg().OnBnClickedAction();
    // Told by the identification after the restore and by NEXT's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_told.size() >= 2 && Dlg().m_bBusy == 0; }, 20000)) << Status();
    QCoreApplication::processEvents();
    ASSERT_EQ(m_nIdentifications, 2) << Status();
  }

  bool SettingsOnTheUnit() const {
    return m_unit.interfaces.front()->State().speedDial[0] == testsupport::ArchivedSettings(kModel, 1, 2).m_strSpeedDial[0];
  }

  testsupport::RouteFirmware m_firmware;
  BusUnit m_unit;
  BusUnit m_other;
  int m_nIdentifications = 0;
  int m_nUnitBefore = -1;
  std::vector<OperationOutcome::Kind> m_told;
  QObject m_watch;
};

TEST_P(HandedOverRestore, TheSettingsGoToTheUnitAloneAndTheRestoreIsSaidAsItEnded) {
  const AtTheHandover at = GetParam();
  ASSERT_NO_FATAL_FAILURE(RestoreWithTheUnitAway(at));
  const std::string status = Dlg().m_strStatus[LANG_ENGLISH];
  std::ostringstream seen;
  seen << "status: " << status << "; changing requests at NEXT's identification: the unit "
       << m_unit.Changes() - m_nUnitBefore << ", the other unit " << m_other.Changes();
  EXPECT_EQ(m_other.Changes(), 0) << seen.str();
  const std::string restored = GetStrOperationSucceeded(4, Dlg().m_nUsbStatus, LANG_ENGLISH);
  const std::string noted = "Firmware restored successfully.\n" + GetStrWriteBackIncomplete(LANG_ENGLISH);
  switch (at) {
    case AtTheHandover::kBack:
      EXPECT_TRUE(SettingsOnTheUnit()) << seen.str();
      EXPECT_EQ(status, restored) << seen.str();
      EXPECT_EQ(Dlg().m_bStatusOk, 1);
      EXPECT_EQ(m_told.back(), OperationOutcome::Kind::kSucceeded);
      break;
    case AtTheHandover::kBackRefusing:
    case AtTheHandover::kBackTellingNone:
      EXPECT_FALSE(SettingsOnTheUnit()) << seen.str();
      if (at == AtTheHandover::kBackTellingNone) {
        EXPECT_EQ(m_unit.Changes(), m_nUnitBefore) << seen.str();
      }
      EXPECT_EQ(status, noted) << seen.str();
      EXPECT_EQ(Dlg().m_bStatusOk, 0) << "painted as a success";
      EXPECT_EQ(m_told.back(), OperationOutcome::Kind::kFailed);
      break;
    case AtTheHandover::kOtherTellingNone:
      // Elsewhere than the unit was, and telling no address: not the unit,
      // nor anything recognised in its place.
      EXPECT_FALSE(SettingsOnTheUnit()) << seen.str();
      EXPECT_EQ(status.rfind(GetStrOperationFailed(2, 0, LANG_ENGLISH), 0), 0u) << seen.str();
      EXPECT_EQ(Dlg().m_recognisedUnit.Address(), m_unit.Address()) << seen.str();
      EXPECT_EQ(m_told.back(), OperationOutcome::Kind::kFailed);
      break;
    case AtTheHandover::kOther:
      EXPECT_EQ(m_unit.Changes(), m_nUnitBefore) << seen.str();
      EXPECT_NE(status.find(GetStrNotRecognizedDevice(LANG_ENGLISH)), std::string::npos) << seen.str();
      ASSERT_FALSE(m_answers.m_boxes.empty()) << seen.str();
      EXPECT_EQ(m_answers.m_boxes.back(), GetStrDeviceNotSame(LANG_ENGLISH));
      EXPECT_EQ(m_told.back(), OperationOutcome::Kind::kFailed);
      break;
    case AtTheHandover::kStillAway:
      // Nothing recognised, the page stays: the user's NEXT there, the unit
      // back, still writes them.
      EXPECT_EQ(Dlg().m_nPage, 2) << seen.str();
      EXPECT_EQ(m_told.back(), OperationOutcome::Kind::kFailed);
      m_unit.Plug();
      Dlg().OnBnClickedNext();
      EXPECT_TRUE(SettingsOnTheUnit()) << Status();
      EXPECT_EQ(Dlg().m_strStatus[LANG_ENGLISH], restored);
      EXPECT_EQ(m_told.back(), OperationOutcome::Kind::kSucceeded);
      break;
  }
}

// Once the recognition page is left, the settings handed over are gone: the
// user's NEXT after coming back identifies the unit and writes nothing.
TEST_F(HandedOverRestore, ASettingsHandoverEndsWhenThePageIsLeft) {
  ASSERT_NO_FATAL_FAILURE(RestoreWithTheUnitAway(AtTheHandover::kStillAway));
  ASSERT_EQ(Dlg().m_nPage, 2);
  Dlg().OnBnClickedBack();
  ASSERT_EQ(Dlg().m_nPage, 1);
  m_unit.Plug();
  const int nBefore = m_unit.Changes();
  Dlg().OnBnClickedNext();
  ASSERT_EQ(Dlg().m_nPage, 2);
  Dlg().OnBnClickedNext();
  EXPECT_EQ(Dlg().m_nPage, 3) << Status();
  EXPECT_EQ(m_unit.Changes(), nBefore);
  EXPECT_FALSE(SettingsOnTheUnit());
  EXPECT_EQ(m_told.back(), OperationOutcome::Kind::kSucceeded) << Status();
}

// The window's X during such a restore whose unit then refuses the settings:
// the window stays, saying so in the failure's colour.
TEST_F(HandedOverRestore, ACloseDuringItKeepsTheWindowOverTheSettingsNotWritten) {
  Dlg().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dlg()));
  CCloseOnSignals closer(Dlg());
  // Asked once the restore's firmware moves.
  bool bAsked = false;
  QTimer ask;
  QObject::connect(&ask, &QTimer::timeout, &m_watch, [&] {
    if (bAsked || m_unit.transfer->Requests(sim::SimTransferStep::kData) == 0) return;
    bAsked = true;
    QTest::mouseClick(Dlg().m_btnClose, Qt::LeftButton);
  });
  ask.start(1);
  testing::internal::CaptureStderr();
  ASSERT_NO_FATAL_FAILURE(RestoreWithTheUnitAway(AtTheHandover::kBackRefusing));
  ASSERT_TRUE(bAsked);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), testsupport::kCloseWaitsLine);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !closer.IsPending(); }, 20000)) << Status();
  QCoreApplication::processEvents();
  EXPECT_TRUE(Dlg().isVisible()) << "the close hid the failure: " << Dlg().m_strStatus[LANG_ENGLISH];
  EXPECT_EQ(Dlg().m_strStatus[LANG_ENGLISH], "Firmware restored successfully.\n" + GetStrWriteBackIncomplete(LANG_ENGLISH));
  EXPECT_EQ(Dlg().m_bStatusOk, 0);
  EXPECT_EQ(m_told.back(), OperationOutcome::Kind::kFailed);
}

INSTANTIATE_TEST_SUITE_P(Handovers, HandedOverRestore,
                         ::testing::Values(AtTheHandover::kBack, AtTheHandover::kBackRefusing,
                                           AtTheHandover::kBackTellingNone, AtTheHandover::kOther,
                                           AtTheHandover::kOtherTellingNone, AtTheHandover::kStillAway),
                         [](const ::testing::TestParamInfo<AtTheHandover>& info) {
                           return AtTheHandoverName(info.param);
                         });

}  // namespace
