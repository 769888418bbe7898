#pragma once
// CFirmwareJob: the record of one firmware operation, shared by the
// user-interface thread (update page, server check, monitor, dispatcher) and
// at most one worker thread. The integers are atomics written whole and read
// by polling; the texts are kept behind a lock and reached through the
// functions below. The instruction pop-up belongs to the user-interface
// thread alone.

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/Language.h"

// The modeless instruction pop-up the monitor shows while the device waits
// for the user; implemented by the window layer. Created, shown and
// destroyed on the user-interface thread only.
class IInstructionPopup {
 public:
  virtual ~IInstructionPopup() = default;
  // Takes the pop-up's window down; the object is deleted right after.
  virtual void DestroyWindow() = 0;
};

// Step codes of a job (m_nStep).
enum FirmwareJobStep : int {
  FWSTEP_IDLE = 0,
  FWSTEP_READY = 1,            // update page ready, no job
  FWSTEP_DOWNLOADING = 2,      // downloading a package from the server
  FWSTEP_REQUESTED = 3,        // update requested
  FWSTEP_CHECKING = 4,         // checking the package
  FWSTEP_PREPARED = 5,         // settings archived, or BlueCore device ready
  FWSTEP_RECONFIGURE = 6,      // DFU reconfigure, or start of the second chip
  FWSTEP_TRANSFERRING = 7,     // transferring the firmware
  FWSTEP_RESTARTING = 9,       // transfer done, waiting for the device to restart
  FWSTEP_ARCHIVE_FAILED = 11,  // the settings archive failed; waiting for the user's OK
};

using StatusTexts = std::array<std::string, kUiLanguageCount>;

class CFirmwareJob {
 public:
  CFirmwareJob();
  ~CFirmwareJob();
  CFirmwareJob(const CFirmwareJob&) = delete;
  CFirmwareJob& operator=(const CFirmwareJob&) = delete;

  // Starts a visit of a page: mode 3 (update page) sets step 1 and clears the
  // version; any other mode sets step 0 and m_bShowSettingsList 1 and keeps
  // the version. Both empty the server file, the pairs and the status texts,
  // set progress -10 and finished 0, and close the pop-up. The package path,
  // the error, the hold flags and the tick counters are kept.
  void Reset(int nMode);

  // --- state shared with the workers ---
  std::atomic<int> m_nStep{FWSTEP_IDLE};
  // Server version: [0] major, [1] minor, [2] secondary type, [3] secondary
  // number (camera 0x3020: a.b.c.d kept as [2], [3], [0], [1]).
  std::array<std::atomic<int>, 4> m_nVersion{};
  // Restore page only: whether it shows the backed-up settings as a list
  // (and whether the server holds a backup of the archived version).
  std::atomic<int> m_bShowSettingsList{1};
  // Percent of the running job; negative: no job running. At most 100,
  // which alone does not mean success (m_bSucceeded does).
  std::atomic<int> m_nProgress{-10};
  // The microcontroller's flash loader has started writing (two-chip
  // updater); and its own progress in hundredths of a percent while it runs,
  // -1 while it does not.
  std::atomic<int> m_bToolDownloading{0};
  std::atomic<int> m_nToolProgress{-1};
  // The share of the firmware's bytes that have reached the device, in
  // hundredths of a percent, while a transfer that counts them runs (the
  // HID workers' and the DFU engine's); -1 while none does (the monitor
  // then estimates the progress from the time). A worker's share is one of
  // the time its transfer is expected to take (CTransferPlan).
  std::atomic<int> m_nTransferShare{-1};
  // The share counts the device's restart as well: the workers count the
  // fixed waits for the device to take its firmware and restart, up to
  // their handover to the device wait, besides the bytes (1); the engine
  // counts the bytes only (0).
  std::atomic<int> m_bShareThroughRestart{0};
  std::atomic<int> m_bFinished{0};
  // The finished job succeeded: the device is back with its firmware.
  std::atomic<int> m_bSucceeded{0};
  // 0 no error, 1 failed, 2 the connected device is not the recognised one.
  std::atomic<int> m_nError{0};
  std::atomic<int> m_bHoldPrompt{0};
  std::atomic<int> m_bHoldOneButton{0};
  std::atomic<int> m_nTicks1{0};
  std::atomic<int> m_nTicks2{0};
  std::atomic<int> m_nTicks3{0};

  // Server version "major.minor" into elements 0 and 1 (2 and 3 kept); false,
  // with 0.0, when the text has no '.' after its first character.
  bool ParseServerVersion(std::string_view text);
  // Server version "a.b.c.d" of the four-number camera into elements 2, 3, 0
  // and 1; false when a '.' is missing.
  bool ParseServerVersion4(std::string_view text);

  // --- texts ---
  std::string GetServerFile() const;
  void SetServerFile(std::string file);
  std::string GetPackagePath() const;
  void SetPackagePath(std::string path);

  // Status text of one UI language (0..12; other values are ignored).
  void SetStatus(int nLanguage, std::string text);
  // Writes all 13 status texts at once: text i := make(i).
  void SetStatusAll(const std::function<std::string(int nLanguage)>& make);
  // The same for a warning the user is to answer (a settings archive that
  // failed): the status line paints it as an error while it stands, where
  // it paints the texts of a running job in its normal colour and those of
  // a job that failed as an error. The next texts written end it.
  void SetWarningStatusAll(const std::function<std::string(int nLanguage)>& make);
  bool IsStatusWarning() const;
  // The texts of a failure to reach the device (a request it did not take
  // or answer, the device not found where it was to be), whose step code is
  // code: should the device turn out to have left the bus, the page says so
  // in their place, the code kept (DeviceFailureCode).
  void SetDeviceFailureStatusAll(const std::function<std::string(int nLanguage)>& make, std::string code);
  // The step code of that failure while its texts are the last written;
  // nullopt once other texts have been written, and after Reset.
  std::optional<std::string> DeviceFailureCode() const;
  // Status text of one language, left in place.
  std::string GetStatus(int nLanguage) const;
  // Hands the status texts over: returns them and leaves them empty.
  StatusTexts TakeStatus();

  // --- (file name, language) pairs of the server's firmware variants ---
  void AddPair(std::string fileName, std::string language);
  int GetCount() const;
  // Room for pairs: 50 at first, grown by 50 whenever it runs out.
  int GetCapacity() const;
  // Pair i (0 <= i < GetCount()); empty texts for any other index.
  std::string GetFileName(int i) const;
  std::string GetLanguage(int i) const;
  // Index of the first pair whose language equals the text without regard to
  // letter case, -1 when there is none.
  int IndexOfValue(std::string_view language) const;

  // --- instruction pop-up (user-interface thread only) ---
  IInstructionPopup* GetPopup() const { return m_pPopup.get(); }
  // Takes ownership; an earlier pop-up is closed first.
  void SetPopup(std::unique_ptr<IInstructionPopup> popup);
  // Destroys the pop-up's window and the object; nothing without a pop-up.
  void ClosePopup();

 private:
  void GrowPairs();
  void SetTexts(const std::function<std::string(int nLanguage)>& make, bool bWarning,
                std::optional<std::string> deviceFailureCode = std::nullopt);

  mutable std::mutex m_mutex;
  std::string m_strServerFile;
  std::string m_strPackagePath;
  StatusTexts m_strStatus;
  bool m_bStatusWarning = false;
  std::optional<std::string> m_deviceFailureCode;
  std::vector<std::string> m_fileNames;
  std::vector<std::string> m_languages;
  int m_nCapacity = 0;

  std::unique_ptr<IInstructionPopup> m_pPopup;
};
