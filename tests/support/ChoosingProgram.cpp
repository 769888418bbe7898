// The program as a user runs it who, as soon as the window is up, chooses
// the next UI language in the language chooser: the settings file then has
// a value set in this run, which the program writes at once and again at
// its close where the file does not hold it. Tests of the close's write
// start it where the program itself would have nothing to write. With
// ODM_CHOOSE_BACK=1 the user chooses the language read again once the
// write of the first choice has begun (while it may wait for the file),
// and, with ODM_WRITES_ENDED=file, the window's thread makes that file once
// the writer has taken that choice back and no write waits or runs.
// With ODM_FILE_CLOCK_AHEAD_MS=n its writes read the file system's clock n
// ms ahead: what the user did to the file before (removed it, say) looks
// that much older. With ODM_CHOOSE_WHEN=file the user chooses only once
// that file exists, and, with ODM_CHOSEN=file, the window's thread makes
// that file once it has taken the choice.
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/AppMain.h"
#include "app/UpdaterDlg.h"
#include "platform/HandOver.h"
#include "platform/Platform.h"
#include "text/Language.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("OrvalisDeviceManager");
  platform::InstallRealLayers();
  const char* back = std::getenv("ODM_CHOOSE_BACK");
  const bool bBack = back != nullptr && std::strcmp(back, "1") == 0;
  const char* ahead = std::getenv("ODM_FILE_CLOCK_AHEAD_MS");
  const long nAheadMs = ahead != nullptr ? std::strtol(ahead, nullptr, 10) : 0;
  return RunUpdaterApp([bBack, nAheadMs](CUpdaterDlg& dlg) {
    if (nAheadMs > 0) {
      platform::ReplaceOptions options;
      options.fileClockAhead = std::chrono::milliseconds(nAheadMs);
      dlg.SettingsFileWriter().SetReplaceOptionsForTests(options);
    }
    const auto choose = [&dlg, bBack] {
      const int nRead = dlg.m_nLanguage;
      const int bApply = dlg.m_bApplyToFirmwareLanguage;
      if (bBack) {
        auto bBegun = std::make_shared<std::atomic<bool>>(false);
        dlg.SettingsFileWriter().SetOnWriteForTests([&dlg, nRead, bApply, bBegun] {
          if (bBegun->exchange(true)) return;
          // From the writer's thread to the window's.
          QMetaObject::invokeMethod(
              &dlg, platform::HandOver([&dlg, nRead, bApply] {
                dlg.SetLanguage(nRead, bApply);
                const char* ended = std::getenv("ODM_WRITES_ENDED");
                if (ended == nullptr) return;
                auto* look = new QTimer(&dlg);
                look->setInterval(10);
                QObject::connect(look, &QTimer::timeout, &dlg, [&dlg, look, file = std::string(ended)] {
                  if (!dlg.SettingsFileWriter().Idle()) return;
                  look->stop();
                  if (std::FILE* made = std::fopen(file.c_str(), "w")) std::fclose(made);
                });
                look->start();
              }),
              Qt::QueuedConnection);
        });
      }
      dlg.SetLanguage((nRead + 1) % kUiLanguageCount, bApply);
      if (const char* chosen = std::getenv("ODM_CHOSEN")) {
        if (std::FILE* file = std::fopen(chosen, "w")) std::fclose(file);
      }
    };
    const char* when = std::getenv("ODM_CHOOSE_WHEN");
    if (when == nullptr) {
      QTimer::singleShot(0, &dlg, choose);
      return;
    }
    auto* look = new QTimer(&dlg);
    look->setInterval(10);
    QObject::connect(look, &QTimer::timeout, &dlg, [look, choose, file = std::string(when)] {
      if (::access(file.c_str(), F_OK) != 0) return;
      look->stop();
      choose();
    });
    look->start();
  });
}
