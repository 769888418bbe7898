#pragma once
// What the main window shows, decided from the shared state alone. The
// window's refresh collects a WindowState, asks DecideWindowView and applies
// the resulting WindowView to its controls; nothing here touches a widget.

#include "app/DeviceHeader.h"

// The progress bar's steps per percent: a wait moves it between two
// percents (the firmware update's device wait), which the label does not
// show.
constexpr int kProgressBarSteps = 1000;

// A sub-page set: the main window's (pages 5 to 7) or the restore page's
// groups of archived settings (page 4).
struct SubPageSet {
  int nCount = 0;
  int nKind[3] = {0, 0, 0};
  int nIndex = 0;
};

struct WindowState {
  int nPage = 0;
  bool bBusy = false;
  bool bRecognized = false;
  int nUsbStatus = 0;
  int nDeviceTarget = 0;
  int nVersionMajor = 0;  // firmware of the recognised device
  int nVersionMinor = 0;
  SubPageSet subPages;         // the main window's
  bool bSubPageListOpen = false;
  SubPageSet restoreSubPages;  // the restore page's
  bool bRestoreReady = true;   // the restore page's ready flag
  bool bFirmwarePathEmpty = true;     // the firmware page's package path
  bool bFirmwareVariants = false;     // the firmware page lists voice-prompt variants
  bool bSettingsPageChanged = false;  // the shown settings page has unsaved changes
  int nProgress = -1;
  int nProgressSteps = -1;  // the bar between two percents (kProgressBarSteps a percent), -1 none
  HeaderState header;
};

// A control's visibility after the refresh; Unchanged leaves it as it is.
enum class Visibility { Unchanged, Shown, Hidden };

struct ControlView {
  bool bEnabled = false;
  Visibility visibility = Visibility::Unchanged;
};

struct WindowView {
  enum class NextCaption { Unchanged, Next, NewDevice };
  enum class ActionCaption { Unchanged, Update, Restore, Save };
  // A sub-page tab's caption: a sub-page title, the "more" word, or as it is.
  struct TabCaption {
    enum class Kind { Unchanged, Title, More };
    Kind kind = Kind::Unchanged;
    int nSubPageKind = 0;  // Kind::Title
  };

  HeaderView header;

  NextCaption nextCaption = NextCaption::Unchanged;
  ActionCaption actionCaption = ActionCaption::Unchanged;
  TabCaption tab1Caption;
  TabCaption tab2Caption;

  // The step button shown pushed: 1..5 (welcome, recognition, update,
  // restore, settings), 0 none.
  int nPushedStep = 0;

  ControlView about;         // "?"
  ControlView close;         // "X"
  // The X may take the keyboard focus (Tab); not while an operation runs,
  // when it may be usable but must not be given the focus a disabled button
  // loses, so that a Return meant for that button closes nothing.
  bool bCloseTakesFocus = true;
  ControlView statusDetail;  // "..." of the status area
  ControlView steps[5];
  ControlView back;
  ControlView next;
  ControlView action;
  ControlView updateLink;    // to page 3
  ControlView restoreLink;   // to page 4
  ControlView tab1;
  ControlView tab2;
  ControlView subPageList;

  // Progress bar with its value and "%" sign; the firmware page's guide text
  // shares its place. The guide explains the voice-prompt variants: it is
  // shown only while the page lists them.
  Visibility progress = Visibility::Unchanged;
  int nProgressValue = 0;  // when shown: the percent its label says
  int nBarValue = 0;       // the bar, in kProgressBarSteps a percent
  Visibility firmwareGuide = Visibility::Unchanged;
};

WindowView DecideWindowView(const WindowState& state);
