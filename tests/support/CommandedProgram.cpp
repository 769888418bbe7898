// The program as a user runs it (its own start, window and close), whose
// user acts when the test says so, and whose window's thread is watched:
// a timer of that thread ticks every 2 ms, and the longest gap between two
// ticks since the last mark is how long the thread was held.
//
// The test writes commands, one a line, to the FIFO ODM_COMMANDS names;
// each is answered by a line appended to the file ODM_ANSWERS names (both
// outside the data folder), once done on the window's thread:
//   pick      the next UI language chosen ("picked <its English name>")
//   mark      the watch starts again ("marked")
//   longest   "longest <ms>": the longest gap since the mark
// And by itself: "hidden" once the window has hidden (its close has
// begun), "closed <ms>" at the program's end (the longest gap since the
// mark up to the moment the window had gone: the end's bounded wait for the
// work left, its locks and a write's last calls, holds no window), before
// the process ends.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/AppMain.h"
#include "app/UpdaterDlg.h"
#include "platform/Platform.h"
#include "text/Language.h"
#include "text/LanguageNames.h"

namespace {

using Clock = std::chrono::steady_clock;

std::FILE* g_answers = nullptr;

void Answer(const std::string& line) {
  if (g_answers == nullptr) return;
  std::fprintf(g_answers, "%s\n", line.c_str());
  std::fflush(g_answers);
}

// The window's thread: the longest gap between two ticks since Mark().
class Watch {
 public:
  Watch() {
    m_tick.setInterval(2);
    QObject::connect(&m_tick, &QTimer::timeout, [this] { Look(); });
    Mark();
    m_tick.start();
  }
  void Mark() {
    m_last = Clock::now();
    m_longest = {};
  }
  long LongestMs() {
    Look();
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(m_longest).count());
  }

 private:
  void Look() {
    const Clock::time_point now = Clock::now();
    m_longest = std::max(m_longest, now - m_last);
    m_last = now;
  }
  QTimer m_tick;
  Clock::duration m_longest{};
  Clock::time_point m_last;
};

// Tells the test when the window hides.
class HideTeller : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide && watched->isWidgetType()) Answer("hidden");
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("OrvalisDeviceManager");
  platform::InstallRealLayers();
  if (const char* answers = std::getenv("ODM_ANSWERS")) g_answers = std::fopen(answers, "a");
  const char* commands = std::getenv("ODM_COMMANDS");
  // Read and written by this process (never at its end: the test may open
  // it for writing at any time).
  const int fd = commands != nullptr ? ::open(commands, O_RDWR | O_NONBLOCK | O_CLOEXEC) : -1;
  Watch watch;
  HideTeller hideTeller;
  long nLongestAsTheWindowWent = -1;
  const int nCode = RunUpdaterApp([&](CUpdaterDlg& dlg) {
    dlg.installEventFilter(&hideTeller);
    QObject::connect(&dlg, &QObject::destroyed, [&watch, &nLongestAsTheWindowWent] {
      nLongestAsTheWindowWent = watch.LongestMs();
    });
    if (fd < 0) return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &dlg);
    auto* pending = new std::string;
    QObject::connect(&dlg, &QObject::destroyed, [pending] { delete pending; });
    QObject::connect(notifier, &QSocketNotifier::activated, &dlg, [&dlg, &watch, fd, pending] {
      char buffer[256];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) pending->append(buffer, std::size_t(n));
      for (std::size_t at; (at = pending->find('\n')) != std::string::npos;) {
        const std::string command = pending->substr(0, at);
        pending->erase(0, at + 1);
        if (command == "pick") {
          const int nNext = (dlg.m_nLanguage + 1) % kUiLanguageCount;
          dlg.SetLanguage(nNext, dlg.m_bApplyToFirmwareLanguage);
          Answer("picked " + GetStrEnglishLanguageName(dlg.m_nLanguage));
        } else if (command == "mark") {
          watch.Mark();
          Answer("marked");
        } else if (command == "longest") {
          Answer("longest " + std::to_string(watch.LongestMs()));
        } else {
          Answer("unknown " + command);
        }
      }
    });
  });
  Answer("closed " + std::to_string(nLongestAsTheWindowWent >= 0 ? nLongestAsTheWindowWent : watch.LongestMs()));
  return nCode;
}
