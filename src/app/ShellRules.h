#pragma once
// Rules of the wizard that need no window: which targets reach the settings
// pages, which open speed dial first, which device codes count as the chosen
// target (IsTargetVariant, with the USB ids), which settings page shows
// which sub-page kind, and which targets only release a waiting worker when
// the user confirms a message box.

#include "transport/KnownDevices.h"

// Settings sub-page kinds (the kinds a model's sub-page list holds).
enum SubPageKind : int {
  SUBPAGE_NONE = 0,
  SUBPAGE_SETTINGS = 1,    // shown by page 5
  SUBPAGE_SPEED_DIAL = 2,  // shown by page 7
  SUBPAGE_FM_RADIO = 3,    // shown by page 6
};

// Wizard page numbers.
enum WizardPage : int {
  PAGE_NONE = 0,
  PAGE_WELCOME = 1,
  PAGE_RECOGNITION = 2,
  PAGE_FIRMWARE_UPDATE = 3,
  PAGE_FIRMWARE_RESTORE = 4,
  PAGE_DEVICE_SETTING = 5,
  PAGE_FM_RADIO = 6,
  PAGE_SPEED_DIAL = 7,
};

constexpr bool IsSettingsPage(int nPage) { return nPage >= PAGE_DEVICE_SETTING && nPage <= PAGE_SPEED_DIAL; }

// A USB status of 0x8000 or more: the device is in firmware-management mode.
constexpr bool IsManagementMode(int nUsbStatus) { return nUsbStatus >= 0x8000; }

// The sub-page kind a settings page shows (5 -> 1, 6 -> 3, 7 -> 2); 0 for
// every other page.
int SubPageKindOfPage(int nPage);

// The settings page that shows a sub-page kind (1 -> 5, 2 -> 7, 3 -> 6); 0
// for any other kind.
int PageOfSubPageKind(int nKind);

// Targets whose settings step opens the speed-dial page instead of page 5.
bool IsSpeedDialFirstTarget(int nTarget);

// A device that has no settings pages: the fixed no-settings targets, two
// targets below firmware 1.1 and one below 2.2 (nVersionMajor.nVersionMinor
// is the recognised device's firmware). With bCountManagementMode a device in
// firmware-management mode (nUsbStatus) counts as one as well; NEXT on the
// firmware pages and the window refresh count it, the settings step does not.
bool IsNoSettingsDevice(int nTarget, int nVersionMajor, int nVersionMinor, int nUsbStatus,
                        bool bCountManagementMode);

// Targets whose workers only wait for the user's OK; for every other target
// confirming the waiting message box starts the confirmed firmware update.
bool IsConfirmOnlyTarget(int nTarget);
