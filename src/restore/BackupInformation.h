#pragma once
// What the restore page writes above its backed-up settings list: the title,
// the archived firmware version, the date of the archive and six rows of a
// label and a value (the information pairs), for the target model and the
// page's current tab:
//
//   Basic tab (kind 1)      a few archived settings, for the models whose
//                           Basic tab has no backed-up settings list;
//   Speed Dial tab (2)      pairs 0 to 2: the three speed-dial numbers;
//   FM Radio tab (3, or 0   the date row shows the FM region, pairs 0 to 4
//   without a tab)          the ten presets in two columns, pair 5 RDS AF.
//
// Which pairs a model writes is a catalogue of keys (sets of target models),
// tested in order. A pair is written only when the archive held the
// settings it shows; a pair that is not written is hidden by the page.

#include <array>
#include <bitset>
#include <string>

class ArchiveKeys;
class CDeviceProfile;

constexpr int kInfoPairCount = 6;

struct BackupInfoPair {
  bool bWritten = false;
  std::string label;
  std::string value;
  // The label stands left-aligned (the left column of the FM presets);
  // otherwise right-aligned, next to its value.
  bool bLabelLeft = false;
};

struct BackupInformation {
  std::string title;
  // With a voice-prompt choice beside it the label holds the whole version
  // ("Version: v4.2") centred; otherwise "Version:" right-aligned before the
  // version value.
  std::string versionLabel;
  bool bVersionInLabel = false;
  std::string version;
  std::string dateLabel;  // FM tab: the region label
  std::string date;       // FM tab: the region name
  std::array<BackupInfoPair, kInfoPairCount> pairs;

  std::bitset<kInfoPairCount> WrittenPairs() const;
};

struct BackupInfoRequest {
  int nTarget = 0;      // the main window's target model
  int nTabKind = 0;     // kind of the page's current tab, 0 without one
  int nLanguage = 0;    // UI language
  int nVoicePromptItems = 0;  // entries of the voice-prompt choice
  const CDeviceProfile* pArchived = nullptr;
  const ArchiveKeys* pKeys = nullptr;  // the keys the archive held
};

BackupInformation MakeBackupInformation(const BackupInfoRequest& request);

// Pairs 0 to 2 of the Speed Dial tab, the three speed-dial numbers, for the
// models whose backed-up settings list hands that tab to the pairs; a
// number the archive did not hold is not written.
void WriteBackupSpeedDials(const BackupInfoRequest& request, BackupInformation& info);
