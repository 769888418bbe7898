#pragma once
// The main window's shared state as plain values, for tests of the
// identification without any window. It records what the identification
// asks of the window: status texts, pages, boxes, pauses.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "text/Language.h"
#include "transport/BlueCorePath.h"
#include "transport/RecognitionHost.h"

namespace testsupport {

class FakeRecognitionHost : public IRecognitionHost {
 public:
  FakeRecognitionHost() {
    m_values[SharedValue::Page] = 2;
    m_values[SharedValue::DeviceTarget] = 0x4D10;
    m_values[SharedValue::HidVariant1] = 3;
    m_values[SharedValue::HidVariant2] = 5;
  }

  // --- IRecognitionHost ---
  CDeviceProfile& Profile() override { return profile; }
  HidHandle& HidDevice() override { return hid; }
  HidHandle& HidDevice2() override { return hid2; }
  int Value(SharedValue value) const override {
    auto it = m_values.find(value);
    return it == m_values.end() ? 0 : it->second;
  }
  void SetValue(SharedValue value, int n) override {
    m_values[value] = n;
    if (value == SharedValue::Busy) busyChanges.push_back(n);
  }
  SubPageState SubPages() const override { return subPages; }
  void SetSubPages(const SubPageState& state) override { subPages = state; }
  bool MatchesDeviceTarget(int nTarget, int nCode) const override { return nTarget == nCode; }
  UnitIdentity SoughtUnit() const override { return sought; }
  std::shared_ptr<UnitTrail> TrailOfAct() const override { return trail; }
  std::string StatusText(int nLanguage) const override { return status[size_t(nLanguage)]; }
  void SetStatusText(const std::string& strText, int nLanguage) override { status[size_t(nLanguage)] = strText; }
  void ShowStatus(const std::string& strText, bool bError) override {
    shown = strText;
    shownError = bError;
    ++showCount;
  }
  void UpdateUI() override { ++updateCount; }
  void ShowConnectInstructions() override { ++instructionCount; }
  void EnterRecognitionPage(int nMode) override { enteredMode.push_back(nMode); }
  void CloseHidHandles() override {
    hid.reset();
    hid2.reset();
    ++closeCount;
  }
  void GoToPage(int nPage) override {
    pages.push_back(nPage);
    m_values[SharedValue::Page] = nPage;
    // The page shows its own status, as the real window does.
    for (auto& text : status) text = "page " + std::to_string(nPage);
  }
  void SwitchToPage(int nPage) override {
    pages.push_back(nPage);
    m_values[SharedValue::Page] = nPage;
  }
  void GoToWelcomePage() override {
    pages.push_back(1);
    m_values[SharedValue::Page] = 1;
    for (auto& text : status) text = "welcome";
  }
  int ShowMessageBox(const RecognitionBox& box) override {
    boxes.push_back(box);
    underBoxes.push_back({shown, shownError});
    return boxAnswer;
  }
  void Pause(int ms) override { pausedMs += ms; }
  void EndOperation(const OperationOutcome& outcome) override {
    endings.push_back({outcome.IsFailed(), outcome.status[0], status[0], boxes.size(), outcome});
  }
  void KeepUnitOfWrite() override { ++keptUnitOfWrite; }

  // --- test side ---
  void Set(SharedValue value, int n) { m_values[value] = n; }
  int Get(SharedValue value) const { return Value(value); }

  // The unit an identification after an operation looks for (none: what
  // is connected).
  UnitIdentity sought;
  // The trail of the act an identification after an operation continues
  // (null: it starts one of its own).
  std::shared_ptr<UnitTrail> trail;
  CDeviceProfile profile;
  HidHandle hid;
  HidHandle hid2;
  SubPageState subPages;
  std::string status[kUiLanguageCount];
  std::string shown;
  bool shownError = false;
  int showCount = 0;
  int updateCount = 0;
  int instructionCount = 0;
  int closeCount = 0;
  long long pausedMs = 0;
  std::vector<int> enteredMode;
  std::vector<int> pages;
  std::vector<int> busyChanges;
  std::vector<RecognitionBox> boxes;
  // The status line shown (text, as an error) while each box was up.
  struct Shown {
    std::string text;
    bool bError = false;
  };
  std::vector<Shown> underBoxes;
  // Each time the identification told how it ended: failed, the English
  // status it told of a failure, the English status line then, and how
  // many boxes had been shown by then; the outcome as told.
  struct Ending {
    bool bFailed = false;
    std::string told;
    std::string status;
    std::size_t nBoxesBefore = 0;
    OperationOutcome outcome;
  };
  std::vector<Ending> endings;
  int keptUnitOfWrite = 0;  // KeepUnitOfWrite
  int boxAnswer = kBoxResultOk;

 private:
  std::map<SharedValue, int> m_values;
};

// A BlueCore path that gives a chosen outcome and records its calls.
class ScriptedBlueCorePath : public IBlueCorePath {
 public:
  BlueCoreOutcome Identify(IRecognitionHost& host, const CDeviceProfile* pSaved) override {
    ++calls;
    savedSeen = pSaved;
    host.CloseHidHandles();
    if (fill) fill(host);
    return outcome;
  }

  BlueCoreOutcome outcome;
  std::function<void(IRecognitionHost&)> fill;
  int calls = 0;
  const CDeviceProfile* savedSeen = nullptr;
};

}  // namespace testsupport
