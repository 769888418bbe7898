// Built into the start-up benchmark's children (the program, and the bare
// dialog it is compared with): reports when the window was first painted,
// when a given widget was first painted, and the memory the process holds
// once it has been idle a while; then ends the program. It hooks in when
// the application object is made, so the program's own start-up code runs
// unchanged.
//
// Read from the environment:
//   ODM_PROBE_FD       the open file descriptor the report is written to
//   ODM_PROBE_WIDGET   object name of the widget whose first painting ends
//                      the start (unset: the window's first painting)
//   ODM_PROBE_IDLE_MS  how long the program idles after that before its
//                      memory is read (default 0)
//   ODM_PROBE_MAPS=1   the report also lists resident memory by mapping
//
// The report: one line of "name=value" pairs (times in seconds on the
// monotonic clock: "loaded" when the executable's own initialisation ran,
// after the shared libraries were loaded; "app" when the application
// object was made; then the paintings; memory in KiB), then with ODM_PROBE_MAPS one line per
// mapping, "map <KiB> <name>", largest first.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// A "Name:   value kB" line of a /proc file, in KiB; -1 when missing.
long ProcKiB(const char* file, const char* field) {
  FILE* f = std::fopen(file, "re");
  if (f == nullptr) return -1;
  char line[512];
  long value = -1;
  const std::size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
      value = std::strtol(line + n + 1, nullptr, 10);
      break;
    }
  }
  std::fclose(f);
  return value;
}

// Resident KiB per mapping name (anonymous ones by kind), and how many
// shared libraries are mapped.
std::map<std::string, long> ResidentByMapping(int& nLibraries) {
  std::map<std::string, long> rss;
  std::set<std::string> libraries;
  FILE* f = std::fopen("/proc/self/smaps", "re");
  if (f == nullptr) return rss;
  char line[4096];
  std::string current;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    const std::size_t len = std::strlen(line);
    if (len > 0 && line[len - 1] == '\n') line[len - 1] = '\0';
    unsigned long lo = 0;
    unsigned long hi = 0;
    char perms[8] = {};
    int nameAt = 0;
    if (std::sscanf(line, "%lx-%lx %7s %*s %*s %*s%n", &lo, &hi, perms, &nameAt) == 3) {
      const char* name = line + nameAt;
      while (*name == ' ') ++name;
      current = *name != '\0' ? name : "[anonymous]";
      if (current.find(".so") != std::string::npos) libraries.insert(current);
      continue;
    }
    if (std::strncmp(line, "Rss:", 4) == 0) rss[current] += std::strtol(line + 4, nullptr, 10);
  }
  std::fclose(f);
  nLibraries = int(libraries.size());
  return rss;
}

// Taken when the executable's static objects are made.
const double g_loaded = Now();

class StartupProbe : public QObject {
 public:
  StartupProbe(int fd, QString widget, int idleMs, bool bMaps)
      : m_fd(fd), m_widget(std::move(widget)), m_idleMs(idleMs), m_bMaps(bMaps), m_app(Now()) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    // The moment is taken when the paint pass this event belongs to is over.
    if (m_firstPaint == 0 && !m_bFirstPending) {
      m_bFirstPending = true;
      QTimer::singleShot(0, this, [this] { m_firstPaint = Now(); });
    }
    if (!m_bWidgetPending && (m_widget.isEmpty() || watched->objectName() == m_widget)) {
      m_bWidgetPending = true;
      QTimer::singleShot(0, this, [this] {
        m_widgetPaint = Now();
        QTimer::singleShot(m_idleMs, this, [this] { Report(); });
      });
    }
    return false;
  }

 private:
  void Report() {
    int nLibraries = 0;
    const std::map<std::string, long> maps = ResidentByMapping(nLibraries);
    std::string out;
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "loaded=%.6f app=%.6f first_paint=%.6f widget_paint=%.6f rss_kib=%ld anon_kib=%ld file_kib=%ld pss_kib=%ld libraries=%d\n",
                  g_loaded, m_app, m_firstPaint, m_widgetPaint, ProcKiB("/proc/self/status", "VmRSS"),
                  ProcKiB("/proc/self/status", "RssAnon"), ProcKiB("/proc/self/status", "RssFile"),
                  ProcKiB("/proc/self/smaps_rollup", "Pss"), nLibraries);
    out += buf;
    if (m_bMaps) {
      std::vector<std::pair<long, std::string>> sorted;
      for (const auto& [name, kib] : maps) sorted.emplace_back(kib, name);
      std::sort(sorted.rbegin(), sorted.rend());
      for (const auto& [kib, name] : sorted) {
        std::snprintf(buf, sizeof buf, "map %ld %s\n", kib, name.c_str());
        out += buf;
      }
    }
    for (std::size_t done = 0; done < out.size();) {
      const ssize_t n = ::write(m_fd, out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += std::size_t(n);
    }
    QCoreApplication::exit(0);
  }

  int m_fd;
  QString m_widget;
  int m_idleMs;
  bool m_bMaps;
  bool m_bFirstPending = false;
  bool m_bWidgetPending = false;
  double m_app;
  double m_firstPaint = 0;
  double m_widgetPaint = 0;
};

void InstallStartupProbe() {
  const char* fd = std::getenv("ODM_PROBE_FD");
  if (fd == nullptr) return;
  const char* widget = std::getenv("ODM_PROBE_WIDGET");
  const char* idle = std::getenv("ODM_PROBE_IDLE_MS");
  const char* maps = std::getenv("ODM_PROBE_MAPS");
  auto* probe = new StartupProbe(std::atoi(fd), widget != nullptr ? QString::fromUtf8(widget) : QString(),
                                 idle != nullptr ? std::atoi(idle) : 0, maps != nullptr && maps[0] == '1');
  probe->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(probe);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallStartupProbe)
