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

  // The navigation controls of the page shown, busy or not: a page entered
  // while an operation starts (the update page asking the server) must not
  // keep the last page's links and ACTION.
  using Action = WindowView::ActionCaption;
  constexpr Visibility kShown = Visibility::Shown;
  constexpr Visibility kHidden = Visibility::Hidden;
  Visibility action = kShown, updateLink = Visibility::Unchanged, restoreLink = Visibility::Unchanged;
  switch (s.nPage) {
    case PAGE_WELCOME:
    case PAGE_RECOGNITION: action = updateLink = restoreLink = kHidden; break;
    case PAGE_FIRMWARE_UPDATE:
      v.actionCaption = Action::Update;
      updateLink = kHidden;
      restoreLink = kShown;
      break;
    case PAGE_FIRMWARE_RESTORE:
      v.actionCaption = Action::Restore;
      updateLink = kShown;
      restoreLink = kHidden;
      break;
    case PAGE_DEVICE_SETTING:
    case PAGE_FM_RADIO:
    case PAGE_SPEED_DIAL:
      v.actionCaption = Action::Save;
      updateLink = restoreLink = kHidden;
      break;
    default: break;
  }
  v.action = Disabled(action);
  v.updateLink = Disabled(updateLink);
  v.restoreLink = Disabled(restoreLink);

  if (s.bBusy) {
    // Everything that starts a command is off. The close stays on: it stops
    // the work for the update server at once, and an operation on the
    // device once it has ended (or, before anything of it has reached the
    // device, at once). The "..." of the status area, which nothing enables
    // again, goes as well: it is never shown as a button that cannot be
    // pressed.
    v.about = Disabled();
    v.statusDetail = Disabled(Visibility::Hidden);
    v.close = Enabled();
    v.bCloseTakesFocus = false;
    for (ControlView& step : v.steps) step = Disabled();
    v.back = v.next = Disabled();
  } else {
    v.about = v.close = Enabled();
    v.statusDetail = Disabled(Visibility::Hidden);
    for (ControlView& step : v.steps) step = Enabled();
    v.back = Enabled();
    v.next = Enabled();
    v.progress = Visibility::Hidden;
    v.firmwareGuide = s.bFirmwareVariants ? Visibility::Shown : Visibility::Hidden;

    switch (s.nPage) {
      case PAGE_WELCOME:
        for (int i = 1; i < 5; ++i) v.steps[i] = Disabled();
        v.back = Disabled();
        break;
      case PAGE_RECOGNITION:
        for (int i = 2; i < 5; ++i) v.steps[i].bEnabled = s.bRecognized;
        break;
      case PAGE_FIRMWARE_UPDATE:
        if (bNoSettings) v.steps[4] = Disabled();
        v.restoreLink.bEnabled = true;
        v.action.bEnabled = !s.bFirmwarePathEmpty;
        break;
      case PAGE_FIRMWARE_RESTORE:
        if (bNoSettings) v.steps[4] = Disabled();
        v.updateLink.bEnabled = true;
        v.action.bEnabled = s.bRestoreReady;
        if (s.bRestoreReady) DecideTabs(s.restoreSubPages, s.bSubPageListOpen, v);
        break;
      case PAGE_DEVICE_SETTING:
      case PAGE_FM_RADIO:
      case PAGE_SPEED_DIAL:
        v.action.bEnabled = s.bSettingsPageChanged;
        DecideTabs(s.subPages, s.bSubPageListOpen, v);
        break;
      default:
        v.action.bEnabled = true;
        v.updateLink.bEnabled = v.restoreLink.bEnabled = true;
        break;
    }
    // The device of a firmware page has left the bus and is forgotten: what
    // needs it waits until it is identified again (the recognition step and
    // BACK lead there).
    if (!s.bRecognized && (s.nPage == PAGE_FIRMWARE_UPDATE || s.nPage == PAGE_FIRMWARE_RESTORE)) {
      v.steps[3].bEnabled = v.steps[4].bEnabled = false;
      v.action.bEnabled = v.updateLink.bEnabled = v.restoreLink.bEnabled = false;
    }
  }

  if (s.nProgress >= 0) {
    v.progress = Visibility::Shown;
    v.nProgressValue = s.nProgress > 100 ? 100 : s.nProgress;
    // The steps a wait has moved the bar count within the percent it shows.
    const bool bSteps = s.nProgressSteps >= 0 && s.nProgressSteps / kProgressBarSteps == v.nProgressValue;
    v.nBarValue = bSteps ? s.nProgressSteps : v.nProgressValue * kProgressBarSteps;
    v.firmwareGuide = Visibility::Hidden;
  }
  return v;
}
