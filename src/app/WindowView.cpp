#include "app/WindowView.h"

#include "app/ShellRules.h"

namespace {

constexpr ControlView Enabled(Visibility v = Visibility::Unchanged) { return ControlView{true, v}; }
constexpr ControlView Disabled(Visibility v = Visibility::Unchanged) { return ControlView{false, v}; }

int KindAt(const SubPageSet& set, int nIndex) {
  return (nIndex >= 0 && nIndex < 3) ? set.nKind[nIndex] : SUBPAGE_NONE;
}

void DecideTabCaptions(const SubPageSet& set, WindowView& v) {
  using Kind = WindowView::TabCaption::Kind;
  if (set.nCount == 2) {
    v.tab1Caption = {Kind::Title, KindAt(set, 0)};
    v.tab2Caption = {Kind::Title, KindAt(set, 1)};
  } else if (set.nCount > 2) {
    v.tab1Caption = {Kind::Title, KindAt(set, set.nIndex)};
    v.tab2Caption = {Kind::More, 0};
  }
}

// Two groups: the tab of the group not shown is the way to it. Three: tab 1
// names the shown group, tab 2 opens the list.
void DecideTabs(const SubPageSet& set, bool bListOpen, WindowView& v) {
  if (set.nCount == 2) {
    v.tab1 = ControlView{set.nIndex != 0, Visibility::Shown};
    v.tab2 = ControlView{set.nIndex == 0, Visibility::Shown};
  } else if (set.nCount > 2) {
    v.tab1 = Disabled(Visibility::Shown);
    v.tab2 = Enabled(Visibility::Shown);
    if (bListOpen) v.subPageList = Enabled(Visibility::Shown);
  }
}

}  // namespace

WindowView DecideWindowView(const WindowState& s) {
  WindowView v;
  v.header = DecideDeviceHeader(s.header);

  if (s.nPage == PAGE_FIRMWARE_RESTORE) DecideTabCaptions(s.restoreSubPages, v);
  if (IsSettingsPage(s.nPage)) DecideTabCaptions(s.subPages, v);

  v.tab1 = Disabled(Visibility::Hidden);
  v.tab2 = Disabled(Visibility::Hidden);
  v.subPageList = Disabled(Visibility::Hidden);

  const bool bNoSettings = IsNoSettingsDevice(s.nDeviceTarget, s.nVersionMajor, s.nVersionMinor, s.nUsbStatus, true);
  using Next = WindowView::NextCaption;
  switch (s.nPage) {
    case PAGE_WELCOME: v.nextCaption = Next::Next; v.nPushedStep = 1; break;
    case PAGE_RECOGNITION: v.nextCaption = Next::Next; v.nPushedStep = 2; break;
    case PAGE_FIRMWARE_UPDATE: v.nextCaption = bNoSettings ? Next::NewDevice : Next::Next; v.nPushedStep = 3; break;
    case PAGE_FIRMWARE_RESTORE: v.nextCaption = bNoSettings ? Next::NewDevice : Next::Next; v.nPushedStep = 4; break;
    case PAGE_DEVICE_SETTING:
    case PAGE_FM_RADIO:
    case PAGE_SPEED_DIAL: v.nextCaption = Next::NewDevice; v.nPushedStep = 5; break;
    default: break;
  }

  if (s.bBusy) {
    // Everything that starts a command is off; what is shown stays shown.
    v.about = v.close = v.statusDetail = Disabled();
    for (ControlView& step : v.steps) step = Disabled();
    v.back = v.updateLink = v.restoreLink = v.action = v.next = Disabled();
  } else {
    v.about = v.close = Enabled();
    v.statusDetail = Disabled(Visibility::Hidden);
    for (ControlView& step : v.steps) step = Enabled();
    v.back = Enabled();
    v.updateLink = Enabled();
    v.action = Enabled(Visibility::Shown);
    v.next = Enabled();
    v.restoreLink = Enabled();
    v.progress = Visibility::Hidden;
    v.firmwareGuide = s.bFirmwareVariants ? Visibility::Shown : Visibility::Hidden;

    using Action = WindowView::ActionCaption;
    switch (s.nPage) {
      case PAGE_WELCOME:
        for (int i = 1; i < 5; ++i) v.steps[i] = Disabled();
        v.back = Disabled();
        v.action = v.updateLink = v.restoreLink = Disabled(Visibility::Hidden);
        break;
      case PAGE_RECOGNITION:
        for (int i = 2; i < 5; ++i) v.steps[i].bEnabled = s.bRecognized;
        v.action = v.updateLink = v.restoreLink = Disabled(Visibility::Hidden);
        break;
      case PAGE_FIRMWARE_UPDATE:
        v.actionCaption = Action::Update;
        if (bNoSettings) v.steps[4] = Disabled();
        v.updateLink = Disabled(Visibility::Hidden);
        v.restoreLink = Enabled(Visibility::Shown);
        if (s.bFirmwarePathEmpty) v.action.bEnabled = false;
        break;
      case PAGE_FIRMWARE_RESTORE:
        v.actionCaption = Action::Restore;
        if (bNoSettings) v.steps[4] = Disabled();
        v.updateLink = Enabled(Visibility::Shown);
        v.restoreLink = Disabled(Visibility::Hidden);
        v.action.bEnabled = s.bRestoreReady;
        if (s.bRestoreReady) DecideTabs(s.restoreSubPages, s.bSubPageListOpen, v);
        break;
      case PAGE_DEVICE_SETTING:
      case PAGE_FM_RADIO:
      case PAGE_SPEED_DIAL:
        v.actionCaption = Action::Save;
        v.updateLink = v.restoreLink = Disabled(Visibility::Hidden);
        if (!s.bSettingsPageChanged) v.action.bEnabled = false;
        DecideTabs(s.subPages, s.bSubPageListOpen, v);
        break;
      default:
        break;
    }
  }

  if (s.nProgress >= 0) {
    v.progress = Visibility::Shown;
    v.nProgressValue = s.nProgress > 100 ? 100 : s.nProgress;
    v.firmwareGuide = Visibility::Hidden;
  }
  return v;
}
