#pragma once
// The main window as the identification of a device sees it: the shared
// state it reads and writes, and the few window operations it calls. The
// recognition page implements it on the real main window; tests implement
// it on plain values.
//
// Everything is called on the user-interface thread, one identification at
// a time.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "device/DeviceProfile.h"
#include "device/OperationOutcome.h"
#include "platform/HidHandle.h"
#include "transport/RecognitionResult.h"
#include "transport/UnitIdentity.h"

class CPsStore;

// Plain values of the main window's shared state.
enum class SharedValue {
  Page,          // m_nPage: 1..7
  DeviceTarget,  // m_nDeviceTarget: model code, 0 = none
  UsbStatus,     // m_nUsbStatus: product id on USB, bit 15 = management mode
  Recognized,    // m_bRecognized: 0/1
  Busy,          // m_bBusy: 0/1; setting it also shows or ends the wait cursor
  Language,      // m_nLanguage: UI language 0..12
  AutoRun,       // the recognition page's m_nAutoRun
  HidVariant1,   // m_nHidVariant1
  HidVariant2,   // m_nHidVariant2
  HidVariant3,   // m_nHidVariant3
  SpeakerType,   // m_nSpeakerType
};

// The settings sub-pages of the recognised model (m_nSubPageCount,
// m_nSubPageKind, m_nSubPage).
struct SubPageState {
  int nCount = 0;
  int anKinds[3] = {0, 0, 0};
  int nCurrent = 0;
};

// One modal message box of the result presentation.
struct RecognitionBox {
  std::string strText;
  int nSymbolKind = 0;               // 0 information, 1 warning
  std::optional<std::string> cancel; // Cancel caption; none = no Cancel button
  std::string ok;                    // OK caption
  int cx = 0;                        // size in pixels
  int cy = 0;
};

// What ShowMessageBox returns: OK, Cancel, or neither (the box closed
// unanswered, as when the session ends).
constexpr int kBoxResultOk = 1;
constexpr int kBoxResultCancel = 2;
constexpr int kBoxResultNone = 0;

class IRecognitionHost {
 public:
  virtual ~IRecognitionHost() = default;

  // --- shared state ---
  virtual CDeviceProfile& Profile() = 0;  // m_deviceProfile
  virtual HidHandle& HidDevice() = 0;     // m_hHidDevice
  virtual HidHandle& HidDevice2() = 0;    // m_hHidDevice2
  virtual int Value(SharedValue value) const = 0;
  virtual void SetValue(SharedValue value, int n) = 0;
  virtual SubPageState SubPages() const = 0;
  virtual void SetSubPages(const SubPageState& state) = 0;
  // True when a device answering with nCode counts as target nTarget (the
  // same code, or a variant of the target's model).
  virtual bool MatchesDeviceTarget(int nTarget, int nCode) const = 0;
  // The unit with this address (key 0x0001's bytes), connected as store, is
  // being identified: keys an update wrote to it and could not put back go
  // back now. True when anything was written. None by default.
  virtual bool PutBackKeys(CPsStore& /*store*/, const std::array<std::uint8_t, 8>& /*address*/) { return false; }
  // The unit an identification after an operation looks for: the unit
  // recognised, as itself. None (model 0) for an identification of
  // whatever is connected (the default).
  virtual UnitIdentity SoughtUnit() const { return {}; }
  // The trail of the act the identification after an operation continues
  // (what the act learnt of the unit on the bus: its places, another unit
  // of its model seen); null (the default): it starts one of its own.
  virtual std::shared_ptr<UnitTrail> TrailOfAct() const { return nullptr; }
  // Saved settings go back only to a unit that tells the address of the
  // unit sought: a unit that tells none, or another, is written nothing of
  // them, and the write-back counts as failed. So for the settings an
  // operation's identification handed over to the one NEXT runs, after the
  // unit was away or not told apart meanwhile. False (the default): the
  // identification right after the operation writes them to the unit it
  // finds as itself.
  virtual bool WritesBackOnlyToUnitTold() const { return false; }

  // --- status line (one text per UI language) ---
  virtual std::string StatusText(int nLanguage) const = 0;
  virtual void SetStatusText(const std::string& strText, int nLanguage) = 0;
  // Shows strText; bError paints the status area in the error colour.
  virtual void ShowStatus(const std::string& strText, bool bError) = 0;

  // --- window ---
  virtual void UpdateUI() = 0;
  virtual void ShowConnectInstructions() = 0;
  virtual void EnterRecognitionPage(int nMode) = 0;
  virtual void CloseHidHandles() = 0;
  // The main window's page dispatcher (page 1..7, the page's status shown).
  virtual void GoToPage(int nPage) = 0;
  // Pages 3..7 without refreshing the status line.
  virtual void SwitchToPage(int nPage) = 0;
  virtual void GoToWelcomePage() = 0;
  // A modal box; kBoxResultOk, kBoxResultCancel or kBoxResultNone.
  virtual int ShowMessageBox(const RecognitionBox& box) = 0;
  // The identification has ended as it shows it, told once the status line
  // says it and before a box does: failed, with that status, or
  // succeeded. After an update or a restore it is the end of that
  // operation too: the settings it writes back are part of it. Nothing by
  // default.
  virtual void EndOperation(const OperationOutcome& /*outcome*/) {}
  // After a settings write the unit took, the identification that follows
  // did not recognise the unit again: the window recognises it as the write
  // left it, the unit the write found by its address. Nothing by default.
  virtual void KeepUnitOfWrite() {}

  // --- time ---
  // Blocks for about ms milliseconds (the waits for a second unit).
  virtual void Pause(int ms) = 0;
};
