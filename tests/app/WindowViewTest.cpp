// What the main window shows, decided from the shared state without widgets:
// the wizard's model rules, the device header and the refresh decision.

#include <gtest/gtest.h>

#include "app/DeviceHeader.h"
#include "app/ShellRules.h"
#include "app/WindowView.h"
#include "device/DeviceProfile.h"

namespace {

// Whether a model has nothing to configure can depend on its firmware version, its USB status and
// countManagement. 0xCD10 is 0x4D10 with bit 0x8000 added, and that status changes the answer for
// this model when the caller lets management mode count.
TEST(ShellRules, NoSettingsDevices) {
  struct Case {
    int target, major, minor, usb;
    bool countManagement, expected;
  };
  // Version limits are tried on both sides: 0x3560 changes between 1.0 and 1.1, 0x3500 between 2.1
  // and 2.2. The row 10.0 guards the order of comparison: its minor 0 is below 2, but must not
  // matter once the major number is already higher.
  const Case cases[] = {
      {0x4D10, 1, 0, 0x4D10, true, false},
      {0x4D10, 1, 0, 0xCD10, true, true},    // firmware-management mode counts for NEXT
      {0x4D10, 1, 0, 0xCD10, false, false},  // but not for the settings step
      {0x3010, 9, 9, 0x3010, false, true},
      {0x5345, 9, 9, 0x5345, false, true},
      {0x3560, 1, 0, 0x3560, false, true},
      {0x3560, 1, 1, 0x3560, false, false},
      {0x3570, 0, 12, 0x3570, false, true},
      {0x3500, 2, 1, 0x3500, false, true},
      {0x3500, 2, 2, 0x3500, false, false},
      {0x3500, 10, 0, 0x3500, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNoSettingsDevice(c.target, c.major, c.minor, c.usb, c.countManagement), c.expected)
        << std::hex << c.target << " " << std::dec << c.major << "." << c.minor << " usb " << std::hex << c.usb;
  }
}

TEST(ShellRules, TargetsAndSubPageKinds) {
  EXPECT_TRUE(IsTargetVariant(0x4D10, 0x4D10));
  EXPECT_TRUE(IsTargetVariant(0x4D10, 0x4D40));
  EXPECT_TRUE(IsTargetVariant(0x5010, 0x5061));
  EXPECT_FALSE(IsTargetVariant(0x4D40, 0x4D10)) << "variants are accepted one way only";
  EXPECT_FALSE(IsTargetVariant(0x4D10, 0x4D20));

  EXPECT_TRUE(IsSpeedDialFirstTarget(0x4112));
  EXPECT_TRUE(IsSpeedDialFirstTarget(0x6700));
  EXPECT_FALSE(IsSpeedDialFirstTarget(0x4110));

  EXPECT_TRUE(IsConfirmOnlyTarget(0x3110));
  EXPECT_TRUE(IsConfirmOnlyTarget(0x6900));
  EXPECT_FALSE(IsConfirmOnlyTarget(0x4D10));
  EXPECT_FALSE(IsConfirmOnlyTarget(0x3020));

  // Going from page to kind and back must lose nothing on these three pages. The round trip alone
  // would also pass if both functions swapped the same two kinds, so the next line pins page 6 to
  // its own kind.
  for (int page = 5; page <= 7; ++page) EXPECT_EQ(PageOfSubPageKind(SubPageKindOfPage(page)), page);
  EXPECT_EQ(SubPageKindOfPage(6), SUBPAGE_FM_RADIO);
  EXPECT_EQ(SubPageKindOfPage(4), SUBPAGE_NONE);
  // The 4 here is a kind, while the 4 one line up is a page. Each function answers with its own
  // NONE value for a number it does not map.
  EXPECT_EQ(PageOfSubPageKind(4), PAGE_NONE);
}

HeaderState Recognised(int model, const std::string& name) {
  HeaderState s;
  s.bRecognized = true;
  // A status equal to the model stands for normal operation; the firmware-management case
  // overwrites it with 0xCD10 afterwards. The version records keep their defaults until the caller
  // fills them.
  s.nUsbStatus = model;
  s.nModel = model;
  s.strDeviceName = name;
  return s;
}

// The type decides how the number is printed, as the rows of NameAndVersionLines show: V(1, 2, 1,
// 3) reads "v1.2rc3", V(1, 2, 2, 5) reads "v1.2.5", and type 7 drops the number. A zero number is
// left out too, giving "v1.2rc" and "v1.2".
VersionRecord V(int major, int minor, int type = 0, int number = 0) {
  VersionRecord v;
  v.nMajor = major;
  v.nMinor = minor;
  v.nType = type;
  v.nNumber = number;
  return v;
}

TEST(DeviceHeader, WordsWithoutADeviceToName) {
  HeaderState none;
  // A model alone must not bring up a name or a picture: bRecognized is left at its default, so
  // the header has to report no device.
  none.nModel = 0x4D10;
  HeaderView v = DecideDeviceHeader(none);
  EXPECT_EQ(v.lines, HeaderView::Lines::NoDevice);
  EXPECT_EQ(v.nPictureId, PICTURE_NO_DEVICE);

  HeaderState management = Recognised(0x4D10, "Bike Set");
  management.nUsbStatus = 0xCD10;
  v = DecideDeviceHeader(management);
  EXPECT_EQ(v.lines, HeaderView::Lines::FirmwareManagement);
  EXPECT_EQ(v.nPictureId, PICTURE_NO_DEVICE) << "whatever the model";
}

TEST(DeviceHeader, NameAndVersionLines) {
  struct Case {
    int model;
    std::string name;
    VersionRecord main;
    std::string title, version;
  };
  // The titles show when the last word is cut: the name must hold both a dot and a space. "Bike
  // Set 2.1" loses "2.1" and "A. B C" loses "C", but "Bike Set" has no dot and "Set.2" has no
  // space, so both stay whole. Model 0x4112 ignores the reported name and shows a fixed title.
  const Case cases[] = {
      {0x4D10, "Bike Set 2.1", V(1, 2, 1, 0), "Bike Set", "v1.2rc"},
      {0x4D10, "Bike Set", V(1, 2, 1, 3), "Bike Set", "v1.2rc3"},
      {0x4D10, "Set.2", V(1, 2, 2, 5), "Set.2", "v1.2.5"},
      {0x4D10, "A. B C", V(1, 2, 2, 0), "A. B", "v1.2"},
      {0x4D10, "Bike", V(3, 10, 7, 4), "Bike", "v3.10"},
      {0x4112, "anything 1.0", V(1, 0), "Thud! Audio VistrelGen", "v1.0"},
      // The camera's four numbers: the first two live in the secondary fields.
      {0x3020, "Cam", V(3, 4, 1, 2), "Cam", "v1.2.3.4"},
  };
  for (const Case& c : cases) {
    HeaderState s = Recognised(c.model, c.name);
    s.main = c.main;
    HeaderView v = DecideDeviceHeader(s);
    EXPECT_EQ(v.lines, HeaderView::Lines::Device);
    EXPECT_EQ(v.strTitle, c.title) << c.name;
    EXPECT_EQ(v.strVersion, c.version) << c.name;
  }
}

TEST(DeviceHeader, VersionRecordsOfTwoChipAndThreeNumberModels) {
  HeaderState s = Recognised(0x4210, "Duo");
  s.main = V(9, 9);  // not shown: the model reports record 01
  s.record01 = V(1, 0);
  s.record02 = V(1, 0);
  // Two equal records are shown once, not as "v1.0 / v1.0".
  EXPECT_EQ(DecideDeviceHeader(s).strVersion, "v1.0");
  s.record02 = V(2, 1);
  EXPECT_EQ(DecideDeviceHeader(s).strVersion, "v1.0 / v2.1");
  // Major and minor now match record 01 again, yet both versions are printed: the type and the
  // number count in the comparison too, otherwise a release candidate would vanish behind its
  // release.
  s.record02 = V(1, 0, 1, 2);
  EXPECT_EQ(DecideDeviceHeader(s).strVersion, "v1.0 / v1.0rc2");

  // Version-01 model with one chip: record 02 is never added.
  HeaderState single = Recognised(0x3110, "One");
  single.record01 = V(2, 3);
  single.record02 = V(4, 5);
  EXPECT_EQ(DecideDeviceHeader(single).strVersion, "v2.3");

  HeaderState three = Recognised(0x5345, "Tri");
  // This model prints the number as a third part even when it is zero, and with type 0, where
  // other models would show "v1.2" alone.
  three.record01 = V(1, 2, 0, 0);
  three.record02 = V(1, 2, 0, 0);
  EXPECT_EQ(DecideDeviceHeader(three).strVersion, "v1.2.0");
  three.record02 = V(1, 3, 0, 4);
  EXPECT_EQ(DecideDeviceHeader(three).strVersion, "v1.2.0 / v1.3.4");
}

// A device identified through its chip keeps no version records: the
// header shows the version its store gave, never the cleared records'
// "v0.0".
TEST(DeviceHeader, RecordsTheDeviceDidNotGiveAreNotShown) {
  CDeviceProfile profile;
  // The main version is the one to fall back on. Its type 2 with the number left unset reads
  // "v2.1" on the first two models, as a zero number is dropped there, and "v2.1.0" on 0x5345,
  // which prints three parts regardless.
  profile.m_nVersionMajor = 2;
  profile.m_nVersionMinor = 1;
  profile.m_nSecondaryVersionType = 2;
  profile.m_bVersion01Unread = profile.m_bVersion02Unread = 1;  // records 01 and 02 cleared
  // One model for each way of using the records: one chip, two chips and three numbers. On 0x4210
  // both unread records give way to the same main version, so it must appear once and without a
  // slash.
  for (int nModel : {0x3110, 0x4210, 0x5345}) {
    profile.m_nModel = nModel;
    HeaderState s = HeaderStateOfProfile(profile);
    // Recognition and USB status are set by hand after the conversion from the profile; without
    // them the header would show its words for a missing device instead of a version.
    s.bRecognized = true;
    s.nUsbStatus = nModel;
    EXPECT_EQ(DecideDeviceHeader(s).strVersion, nModel == 0x5345 ? "v2.1.0" : "v2.1") << std::hex << nModel;
  }
  // A record that was read is shown as ever.
  profile.m_nModel = 0x4210;
  profile.m_bVersion01Unread = profile.m_bVersion02Unread = 0;
  // Both flags are clear now, so the records win over the main version 2.1 that the profile still
  // holds. They differ in the minor number, 0 against 3, and are therefore both printed.
  profile.m_nVersion01Major = profile.m_nVersion02Major = 1;
  profile.m_nVersion02Minor = 3;
  HeaderState s = HeaderStateOfProfile(profile);
  s.bRecognized = true;
  s.nUsbStatus = 0x4210;
  EXPECT_EQ(DecideDeviceHeader(s).strVersion, "v1.0 / v1.3");
}

TEST(DeviceHeader, ModelPictures) {
  struct Case {
    int model, revision, picture;
  };
  // For 0x4210 the revision picks the picture, and not by a single threshold: 0 and 11 give 284,
  // while 5, between them, gives 360. Model 0x4D10 at revision 16 shows that the 358 of that
  // revision belongs to 0x4210, and an unknown model falls back to the logo.
  const Case cases[] = {
      {0x4D05, 0, 177},  {0x4D40, 0, 178},  {0x5443, 0, 407}, {0x6804, 0, 473}, {0x2010, 0, 222},
      {0x4210, 0, 284},  {0x4210, 11, 284}, {0x4210, 16, 358}, {0x4210, 27, 358}, {0x4210, 5, 360},
      {0x1234, 0, PICTURE_LOGO}, {0x4D10, 16, 178},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetModelPictureId(c.model, c.revision), c.picture) << std::hex << c.model << std::dec << " " << c.revision;
  }
  HeaderState s = Recognised(0x4210, "Duo");
  s.nHardwareRevision = 16;
  EXPECT_EQ(DecideDeviceHeader(s).nPictureId, 358);
  // The family is worked out from the picture id, not from the model, so a new picture id needs a
  // place in FamilyOfPicture as well.
  EXPECT_EQ(FamilyOfPicture(GetModelPictureId(0x3020, 0)), PictureFamily::Camera);
  EXPECT_EQ(FamilyOfPicture(GetModelPictureId(0x4D10, 0)), PictureFamily::Headset);
  EXPECT_EQ(FamilyOfPicture(GetModelPictureId(0x1234, 0)), PictureFamily::Logo);
}

// --- the refresh decision ---------------------------------------------------

WindowState Idle(int page) {
  // A connected, idle device on the given page, recognised from page 3 on. Tests change single
  // members from here and rely on the defaults for the rest: no package chosen, no progress (-1),
  // and a restore that is ready.
  WindowState s;
  s.nPage = page;
  s.nDeviceTarget = 0x4D10;
  s.nUsbStatus = 0x4D10;
  s.bRecognized = page >= 3;
  s.nVersionMajor = 4;
  s.nVersionMinor = 3;
  return s;
}

// Visibility has a third value, Unchanged, for which both helpers return false. So !Shown(c) does
// not prove that a control is hidden; a test that means hidden has to ask Hidden.
bool Shown(const ControlView& c) { return c.visibility == Visibility::Shown; }
bool Hidden(const ControlView& c) { return c.visibility == Visibility::Hidden; }

TEST(WindowView, WelcomePage) {
  WindowView v = DecideWindowView(Idle(1));
  EXPECT_EQ(v.nextCaption, WindowView::NextCaption::Next);
  // The pushed step counts from 1 but the steps array from 0, so step 1 is steps[0] and the
  // settings step 5 is steps[4].
  EXPECT_EQ(v.nPushedStep, 1);
  EXPECT_TRUE(v.steps[0].bEnabled);
  for (int i = 1; i < 5; ++i) EXPECT_FALSE(v.steps[i].bEnabled) << i;
  EXPECT_FALSE(v.back.bEnabled);
  EXPECT_TRUE(v.next.bEnabled);
  for (const ControlView* c : {&v.action, &v.updateLink, &v.restoreLink, &v.tab1, &v.tab2, &v.subPageList}) {
    EXPECT_FALSE(c->bEnabled);
    EXPECT_TRUE(Hidden(*c));
  }
  EXPECT_TRUE(Hidden(v.statusDetail));
  EXPECT_EQ(v.progress, Visibility::Hidden);
  EXPECT_EQ(v.firmwareGuide, Visibility::Hidden);
}

TEST(WindowView, RecognitionPageOffersTheOperationsOnlyForARecognisedDevice) {
  for (bool recognised : {false, true}) {
    WindowState s = Idle(2);
    s.bRecognized = recognised;
    WindowView v = DecideWindowView(s);
    EXPECT_EQ(v.nPushedStep, 2);
    EXPECT_TRUE(v.steps[0].bEnabled && v.steps[1].bEnabled && v.back.bEnabled);
    for (int i = 2; i < 5; ++i) EXPECT_EQ(v.steps[i].bEnabled, recognised) << i;
    EXPECT_TRUE(Hidden(v.action));
  }
}

TEST(WindowView, FirmwarePages) {
  WindowState s = Idle(3);
  WindowView v = DecideWindowView(s);
  EXPECT_EQ(v.actionCaption, WindowView::ActionCaption::Update);
  EXPECT_TRUE(Shown(v.action));
  EXPECT_FALSE(v.action.bEnabled) << "no package chosen";
  EXPECT_TRUE(Hidden(v.updateLink));
  EXPECT_TRUE(Shown(v.restoreLink) && v.restoreLink.bEnabled);
  EXPECT_EQ(v.nextCaption, WindowView::NextCaption::Next);
  EXPECT_TRUE(v.steps[4].bEnabled);
  // The instructions explain the voice-prompt list: only with it, and not
  // where the progress bar stands.
  EXPECT_EQ(v.firmwareGuide, Visibility::Hidden);
  s.bFirmwareVariants = true;
  EXPECT_EQ(DecideWindowView(s).firmwareGuide, Visibility::Shown);
  // Zero is already a running operation, and -1 means none. The value is put back to -1 below so
  // that the guide and the bar do not affect the checks that follow.
  s.nProgress = 0;
  EXPECT_EQ(DecideWindowView(s).firmwareGuide, Visibility::Hidden);
  s.nProgress = -1;

  s.bFirmwarePathEmpty = false;
  s.nUsbStatus = 0xCD10;  // firmware-management mode: no settings from here
  v = DecideWindowView(s);
  EXPECT_TRUE(v.action.bEnabled);
  EXPECT_EQ(v.nextCaption, WindowView::NextCaption::NewDevice);
  EXPECT_FALSE(v.steps[4].bEnabled);

  WindowState r = Idle(4);
  // The index of the shown group is left at its default, the first one, so tab 1 carries kind 1
  // and is disabled while tab 2 offers kind 3. Both captions are titles here, unlike the settings
  // pages with their "More" tab.
  r.restoreSubPages.nCount = 2;
  r.restoreSubPages.nKind[0] = 1;
  r.restoreSubPages.nKind[1] = 3;
  v = DecideWindowView(r);
  EXPECT_EQ(v.actionCaption, WindowView::ActionCaption::Restore);
  EXPECT_TRUE(v.action.bEnabled);
  EXPECT_TRUE(Shown(v.updateLink) && Hidden(v.restoreLink));
  EXPECT_TRUE(Shown(v.tab1) && Shown(v.tab2));
  EXPECT_FALSE(v.tab1.bEnabled) << "the shown group's tab";
  EXPECT_TRUE(v.tab2.bEnabled);
  EXPECT_EQ(v.tab1Caption.kind, WindowView::TabCaption::Kind::Title);
  EXPECT_EQ(v.tab1Caption.nSubPageKind, 1);
  EXPECT_EQ(v.tab2Caption.nSubPageKind, 3);

  // A restore that is not ready takes the tabs away as well as ACTION, although the two groups are
  // still in the state.
  r.bRestoreReady = false;
  v = DecideWindowView(r);
  EXPECT_FALSE(v.action.bEnabled);
  EXPECT_TRUE(Hidden(v.tab1) && Hidden(v.tab2));
}

// A firmware page whose device left the bus and was forgotten: what needs
// the device is off until it is identified again; the ways there stay.
TEST(WindowView, AFirmwarePageOfAForgottenDeviceOffersNothingThatNeedsIt) {
  for (const int nPage : {3, 4}) {
    SCOPED_TRACE(nPage);
    WindowState s = Idle(nPage);
    // The other conditions for ACTION on pages 3 and 4 are met first, and the recognised state is
    // checked as a control. What goes off afterwards can then be due to bRecognized alone.
    s.bFirmwarePathEmpty = false;
    s.bRestoreReady = true;
    const WindowView recognised = DecideWindowView(s);
    EXPECT_TRUE(recognised.action.bEnabled);
    s.bRecognized = false;
    const WindowView v = DecideWindowView(s);
    for (const ControlView* c : {&v.action, &v.updateLink, &v.restoreLink, &v.steps[3], &v.steps[4]}) {
      EXPECT_FALSE(c->bEnabled);
    }
    for (const ControlView* c : {&v.close, &v.back, &v.steps[0], &v.steps[1]}) EXPECT_TRUE(c->bEnabled);
  }
}

TEST(WindowView, SettingsPages) {
  WindowState s = Idle(6);
  s.subPages.nCount = 3;
  s.subPages.nKind[0] = 1;
  s.subPages.nKind[1] = 2;
  s.subPages.nKind[2] = 3;
  // The index counts from 0, so 2 selects the third entry, kind 3, and tab 1 must name that one
  // rather than the first in the list.
  s.subPages.nIndex = 2;
  WindowView v = DecideWindowView(s);
  EXPECT_EQ(v.nPushedStep, 5);
  EXPECT_EQ(v.nextCaption, WindowView::NextCaption::NewDevice);
  EXPECT_EQ(v.actionCaption, WindowView::ActionCaption::Save);
  EXPECT_FALSE(v.action.bEnabled) << "nothing to save";
  EXPECT_TRUE(Hidden(v.updateLink) && Hidden(v.restoreLink));
  EXPECT_TRUE(Shown(v.tab1) && !v.tab1.bEnabled);
  EXPECT_TRUE(Shown(v.tab2) && v.tab2.bEnabled);
  EXPECT_TRUE(Hidden(v.subPageList));
  EXPECT_EQ(v.tab1Caption.nSubPageKind, 3) << "tab 1 names the shown sub-page";
  EXPECT_EQ(v.tab2Caption.kind, WindowView::TabCaption::Kind::More);

  s.bSettingsPageChanged = true;
  s.bSubPageListOpen = true;
  v = DecideWindowView(s);
  EXPECT_TRUE(v.action.bEnabled);
  EXPECT_TRUE(Shown(v.subPageList) && v.subPageList.bEnabled);
}

TEST(WindowView, BusyDisablesEveryCommandAndKeepsVisibility) {
  WindowState s = Idle(3);
  s.bBusy = true;
  s.bFirmwarePathEmpty = false;
  s.nProgress = 40;
  WindowView v = DecideWindowView(s);
  for (const ControlView* c : {&v.about, &v.statusDetail, &v.back, &v.next, &v.action, &v.updateLink,
                               &v.restoreLink, &v.steps[0], &v.steps[1], &v.steps[2], &v.steps[3], &v.steps[4]}) {
    EXPECT_FALSE(c->bEnabled);
  }
  // The X alone stays: a close asked now ends the program once the
  // operation has ended.
  EXPECT_TRUE(v.close.bEnabled);
  // Unchanged leaves these controls as they stand in the window, so a busy refresh greys them
  // without showing or hiding anything.
  for (const ControlView* c : {&v.about, &v.close, &v.back, &v.next, &v.steps[0], &v.steps[1], &v.steps[2],
                               &v.steps[3], &v.steps[4]}) {
    EXPECT_EQ(c->visibility, Visibility::Unchanged);
  }
  // The status area's "..." is never enabled again: it does not stay in
  // sight disabled (the first refresh may come while the program's update
  // is checked).
  EXPECT_TRUE(Hidden(v.statusDetail));
  EXPECT_EQ(v.progress, Visibility::Shown);
  EXPECT_EQ(v.nProgressValue, 40);
  EXPECT_EQ(v.firmwareGuide, Visibility::Hidden);
  EXPECT_EQ(v.nextCaption, WindowView::NextCaption::Next) << "captions still follow the state";
  EXPECT_FALSE(v.bCloseTakesFocus);

  // The bar's own steps, which a wait moves between two percents, count
  // within the percent the label shows, and no other.
  const struct {
    int nSteps;
    int nBar;
  } steps[] = {{-1, 40000}, {40000, 40000}, {40999, 40999}, {39999, 40000}, {41000, 40000}};
  // One percent is 1000 steps, so 40 percent covers 40000 to 40999. The value 40999 is taken as
  // given; 39999 and 41000 lie in other percents and -1 means no steps, so these fall back to
  // 40000.
  for (const auto& c : steps) {
    s.nProgressSteps = c.nSteps;
    EXPECT_EQ(DecideWindowView(s).nBarValue, c.nBar) << c.nSteps;
    EXPECT_EQ(DecideWindowView(s).nProgressValue, 40);
  }

  s.nProgress = -1;
  v = DecideWindowView(s);
  EXPECT_EQ(v.progress, Visibility::Unchanged) << "a busy refresh without progress leaves the bar";
  s.bBusy = false;
  v = DecideWindowView(s);
  EXPECT_EQ(v.progress, Visibility::Hidden);
  EXPECT_TRUE(v.close.bEnabled && v.bCloseTakesFocus);
}

// A page entered busy (the update page asking the server, the restore page
// reading its archive, identification) shows its own links and ACTION, with
// its own caption, greyed: none of the page left behind stays in sight.
TEST(WindowView, APageEnteredBusyShowsItsOwnNavigation) {
  for (int nPage = 1; nPage <= 7; ++nPage) {
    SCOPED_TRACE(nPage);
    WindowState s = Idle(nPage);
    const WindowView idle = DecideWindowView(s);
    s.bBusy = true;
    const WindowView busy = DecideWindowView(s);
    EXPECT_EQ(busy.actionCaption, idle.actionCaption);
    const std::pair<const ControlView*, const ControlView*> controls[] = {
        {&idle.action, &busy.action}, {&idle.updateLink, &busy.updateLink}, {&idle.restoreLink, &busy.restoreLink}};
    for (const auto& [pIdle, pBusy] : controls) {
      // Without this check the comparison below would pass with both sides Unchanged, and a link
      // of the page before could stay in sight.
      EXPECT_NE(pIdle->visibility, Visibility::Unchanged);
      EXPECT_EQ(pBusy->visibility, pIdle->visibility);
      EXPECT_FALSE(pBusy->bEnabled);
    }
  }
}

}  // namespace
