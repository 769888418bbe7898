/*
 * Holds the state of one firmware operation so that several threads can use it. Numbers are
 * atomics that callers touch directly, texts and variant pairs are copied in and out under
 * m_mutex, and the pop-up has no lock. Reset starts a visit with empty texts and pairs; after that
 * the status setters replace the texts together with the marks that describe them.
 */
#include "firmware/FirmwareJob.h"

#include "device/Version.h"
#include "text/TextUtil.h"

namespace {

constexpr int kPairGrowth = 50;



}  // namespace

CFirmwareJob::CFirmwareJob() {
  for (auto& v : m_nVersion) v = 0;
  GrowPairs();
}

// Deleting the object alone would not call DestroyWindow, so the pop-up is closed explicitly.
CFirmwareJob::~CFirmwareJob() { ClosePopup(); }

void CFirmwareJob::Reset(int nMode) {
  if (nMode == 3) {
    m_nStep = FWSTEP_READY;
    for (auto& v : m_nVersion) v = 0;
  } else {
    m_nStep = FWSTEP_IDLE;
    m_bShowSettingsList = 1;
  }
  {
    std::lock_guard lock(m_mutex);
    m_strServerFile.clear();
    // clear() keeps the vectors' reserved room, so m_nCapacity stays as it is.
    m_fileNames.clear();
    m_languages.clear();
    for (auto& text : m_strStatus) text.clear();
    m_bStatusWarning = false;
    m_deviceFailureCode.reset();
  }
  m_nProgress = -10;
  m_bFinished = 0;
  m_bSucceeded = 0;
  ClosePopup();
}

bool CFirmwareJob::ParseServerVersion(std::string_view text) {
  int nMajor = 0;
  int nMinor = 0;
  bool ok = ParseVersion(text, &nMajor, &nMinor);
  // Both numbers are stored even when parsing fails, so a bad text replaces the earlier version.
  m_nVersion[0] = nMajor;
  m_nVersion[1] = nMinor;
  return ok;
}

bool CFirmwareJob::ParseServerVersion4(std::string_view text) {
  int a = 0, b = 0, c = 0, d = 0;
  bool ok = ParseVersion4(text, &a, &b, &c, &d);
  m_nVersion[2] = a;
  m_nVersion[3] = b;
  m_nVersion[0] = c;
  m_nVersion[1] = d;
  return ok;
}

std::string CFirmwareJob::GetServerFile() const {
  std::lock_guard lock(m_mutex);
  return m_strServerFile;
}

void CFirmwareJob::SetServerFile(std::string file) {
  std::lock_guard lock(m_mutex);
  m_strServerFile = std::move(file);
}

std::string CFirmwareJob::GetPackagePath() const {
  std::lock_guard lock(m_mutex);
  return m_strPackagePath;
}

void CFirmwareJob::SetPackagePath(std::string path) {
  std::lock_guard lock(m_mutex);
  m_strPackagePath = std::move(path);
}

void CFirmwareJob::SetStatus(int nLanguage, std::string text) {
  if (nLanguage < 0 || nLanguage >= kUiLanguageCount) return;
  std::lock_guard lock(m_mutex);
  m_strStatus[std::size_t(nLanguage)] = std::move(text);
  // The code belongs to the texts it was written with, so even a single new text drops it.
  m_deviceFailureCode.reset();
}

void CFirmwareJob::SetStatusAll(const std::function<std::string(int nLanguage)>& make) { SetTexts(make, false); }

void CFirmwareJob::SetWarningStatusAll(const std::function<std::string(int nLanguage)>& make) {
  SetTexts(make, true);
}

void CFirmwareJob::SetDeviceFailureStatusAll(const std::function<std::string(int nLanguage)>& make, std::string code) {
  SetTexts(make, false, std::move(code));
}

void CFirmwareJob::SetTexts(const std::function<std::string(int nLanguage)>& make, bool bWarning,
                            std::optional<std::string> deviceFailureCode) {
  StatusTexts texts;
  // The texts are made before the lock is taken: make is a caller's function, and one that called
  // back into this job would deadlock on the non-recursive mutex. The finished set then goes in at
  // once, so no reader finds languages from two different messages.
  for (int i = 0; i < kUiLanguageCount; ++i) texts[std::size_t(i)] = make(i);
  std::lock_guard lock(m_mutex);
  m_strStatus = std::move(texts);
  m_bStatusWarning = bWarning;
  m_deviceFailureCode = std::move(deviceFailureCode);
}

std::optional<std::string> CFirmwareJob::DeviceFailureCode() const {
  std::lock_guard lock(m_mutex);
  return m_deviceFailureCode;
}

bool CFirmwareJob::IsStatusWarning() const {
  std::lock_guard lock(m_mutex);
  return m_bStatusWarning;
}

std::string CFirmwareJob::GetStatus(int nLanguage) const {
  if (nLanguage < 0 || nLanguage >= kUiLanguageCount) return {};
  std::lock_guard lock(m_mutex);
  return m_strStatus[std::size_t(nLanguage)];
}

StatusTexts CFirmwareJob::TakeStatus() {
  std::lock_guard lock(m_mutex);
  StatusTexts texts = std::move(m_strStatus);
  // Moved-from strings have an unspecified value, so they are cleared to be surely empty.
  for (auto& text : m_strStatus) text.clear();
  return texts;
}

void CFirmwareJob::AddPair(std::string fileName, std::string language) {
  std::lock_guard lock(m_mutex);
  // The 51st pair finds 50 + 1 > 50 and raises the capacity to 100.
  if (int(m_fileNames.size()) + 1 > m_nCapacity) GrowPairs();
  m_fileNames.push_back(std::move(fileName));
  m_languages.push_back(std::move(language));
}

// Takes no lock itself: AddPair already holds m_mutex, and the constructor runs before the job is
// shared.
void CFirmwareJob::GrowPairs() {
  m_nCapacity += kPairGrowth;
  m_fileNames.reserve(std::size_t(m_nCapacity));
  m_languages.reserve(std::size_t(m_nCapacity));
}

int CFirmwareJob::GetCount() const {
  std::lock_guard lock(m_mutex);
  return int(m_fileNames.size());
}

int CFirmwareJob::GetCapacity() const {
  std::lock_guard lock(m_mutex);
  return m_nCapacity;
}

std::string CFirmwareJob::GetFileName(int i) const {
  std::lock_guard lock(m_mutex);
  // The range is tested under the same lock as the read, so an index that Reset has made stale
  // gives an empty text.
  return (i >= 0 && i < int(m_fileNames.size())) ? m_fileNames[std::size_t(i)] : std::string();
}

std::string CFirmwareJob::GetLanguage(int i) const {
  std::lock_guard lock(m_mutex);
  return (i >= 0 && i < int(m_languages.size())) ? m_languages[std::size_t(i)] : std::string();
}

int CFirmwareJob::IndexOfValue(std::string_view language) const {
  std::lock_guard lock(m_mutex);
  // The index found also fits m_fileNames, because AddPair extends both vectors under one lock.
  for (std::size_t i = 0; i < m_languages.size(); ++i) {
    if (EqualNoCaseAscii(m_languages[i], language)) return int(i);
  }
  return -1;
}

void CFirmwareJob::SetPopup(std::unique_ptr<IInstructionPopup> popup) {
  ClosePopup();
  m_pPopup = std::move(popup);
}

void CFirmwareJob::ClosePopup() {
  if (!m_pPopup) return;
  // The member is emptied before the window goes down, so a nested ClosePopup during DestroyWindow
  // returns at once. The object itself is deleted when this function ends.
  std::unique_ptr<IInstructionPopup> popup = std::move(m_pPopup);
  popup->DestroyWindow();
}
