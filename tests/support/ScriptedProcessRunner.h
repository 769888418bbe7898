#pragma once
// A process runner for tests that plays a script instead of starting a
// program: the output it gives (chunk by chunk), then its exit status; or a
// program that does not start, or one that runs until it is stopped. It
// records the argument lists it was given.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ProcessRunner.h"

namespace testsupport {

class ScriptedProcessRunner final : public platform::IProcessRunner {
 public:
  struct Script {
    bool bStarts = true;
    std::vector<std::string> output;  // the chunks, in order
    int nExitStatus = 0;
    bool bRunsUntilStopped = false;   // after its output, it runs until asked to stop
  };

  void SetScript(Script script) {
    std::lock_guard lock(m_mutex);
    m_script = std::move(script);
  }
  std::vector<std::vector<std::string>> Runs() const {
    std::lock_guard lock(m_mutex);
    return m_runs;
  }
  // The program runs (its output given) and waits to be stopped.
  bool IsWaiting() const { return m_bWaiting; }
  bool WasStopped() const { return m_bStopped; }

  using IProcessRunner::Run;
  platform::ProcessResult Run(const std::vector<std::string>& argv, const Output& onOutput,
                              const Cancelled& cancelled, const Output&) override {
    Script script;
    {
      std::lock_guard lock(m_mutex);
      m_runs.push_back(argv);
      script = m_script;
    }
    platform::ProcessResult result;
    if (!script.bStarts) return result;
    result.bStarted = true;
    for (const std::string& chunk : script.output) onOutput(chunk);
    if (script.bRunsUntilStopped) {
      m_bWaiting = true;
      while (!cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      m_bWaiting = false;
      m_bStopped = true;
      result.bCancelled = true;
      return result;
    }
    result.bExited = true;
    result.nExitStatus = script.nExitStatus;
    return result;
  }

 private:
  mutable std::mutex m_mutex;
  Script m_script;
  std::vector<std::vector<std::string>> m_runs;
  std::atomic<bool> m_bWaiting{false};
  std::atomic<bool> m_bStopped{false};
};

}  // namespace testsupport
