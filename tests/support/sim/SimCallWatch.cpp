/*
 * Keeps one watched thread and one report callback for the process; a scope installs both and puts
 * back the previous pair, so nested scopes must end in reverse order. ReportUnitCall does not
 * check the thread itself; IsWatchedThread answers that separately.
 */
#include "support/sim/SimCallWatch.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace sim {
namespace {

std::atomic<std::thread::id> g_watched{};
std::mutex g_mutex;
UnitCallReport g_report;  // under g_mutex
// A count, so scopes can nest; each must end on the thread that began it.
thread_local int t_nOwnQuestions = 0;

}  // namespace

ScopedThreadWatch::ScopedThreadWatch(std::thread::id thread, UnitCallReport report) {
  std::lock_guard lock(g_mutex);
  m_previousThread = g_watched.load();
  m_previousReport = std::move(g_report);
  g_report = std::move(report);
  g_watched = thread;
}

ScopedThreadWatch::~ScopedThreadWatch() {
  std::lock_guard lock(g_mutex);
  g_watched = m_previousThread;
  g_report = std::move(m_previousReport);
}

ScopedOwnQuestions::ScopedOwnQuestions() { ++t_nOwnQuestions; }
ScopedOwnQuestions::~ScopedOwnQuestions() { --t_nOwnQuestions; }

bool IsWatchedThread() {
  const std::thread::id watched = g_watched.load(std::memory_order_relaxed);
  return watched != std::thread::id() && watched == std::this_thread::get_id() && t_nOwnQuestions == 0;
}

void ReportUnitCall(const std::string& call) {
  UnitCallReport report;
  {
    // Copied out so that the callback runs without g_mutex and may itself open a watch without
    // deadlock.
    std::lock_guard lock(g_mutex);
    report = g_report;
  }
  if (report) report(call);
}

std::string ReportHead(const unsigned char* data, std::size_t length, std::size_t shown) {
  std::string text;
  for (std::size_t i = 0; i < length && i < shown; ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02X", unsigned(data[i]));
    if (!text.empty()) text += ' ';
    text += byte;
  }
  // Bytes 0A FF 10 with shown 2 give "0A FF ...".
  if (length > shown) text += " ...";
  return text;
}

}  // namespace sim
