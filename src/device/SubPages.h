#pragma once
// Settings sub-pages of a model: which of device settings, speed dial and FM
// radio a model and firmware version has, in the order the tabs show them.
//
// The state is three values owned by the caller: the count (0..3), the kinds
// in tab order (entries from count on are not used) and the index of the
// sub-page being shown.

#include <array>

constexpr int kSubPageDeviceSettings = 1;  // page 5
constexpr int kSubPageSpeedDial = 2;       // page 7
constexpr int kSubPageFmRadio = 3;         // page 6
constexpr int kMaxSubPages = 3;

// Fills the state for nModel at firmware nMajor.nMinor: the model's kinds,
// current index 0. nHidVariant is the recognised HID variant (3 or 4); 4
// removes the FM radio page for the models that lack it in that variant.
// A model without sub-pages gets the cleared state. Kinds from the new count
// on keep their values. Null pointers are ignored.
void GetSubPages(int nModel, int nMajor, int nMinor, int* pCount, int (&anKinds)[kMaxSubPages],
                 int* pCurrent, int nHidVariant);
void GetSubPages(int nModel, int nMajor, int nMinor, int* pCount,
                 std::array<int, kMaxSubPages>& anKinds, int* pCurrent, int nHidVariant);

// Count, the three kinds and the current index := 0.
void ClearSubPages(int* pCount, int (&anKinds)[kMaxSubPages], int* pCurrent);
void ClearSubPages(int* pCount, std::array<int, kMaxSubPages>& anKinds, int* pCurrent);

// The kUnread* groups of nUnread (CDeviceProfile::m_nUnreadSettings) that
// the model's sub-pages (nCount kinds) show: what the model shows on no page
// of its own shows no defaults in its place, and is not named as unread.
int UnreadOnSubPages(int nUnread, int nCount, const int (&anKinds)[kMaxSubPages]);
