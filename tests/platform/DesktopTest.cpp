// The desktop layer: what may be handed to the opener, and how the opener is
// started (one argument, no shell).
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Desktop.h"
#include "platform/FileWaits.h"
#include "platform/Platform.h"
#include "support/ProgramStart.h"
#include "support/StarterLook.h"
#include "support/TempDataFolder.h"

namespace {

// Far above any start on a machine however busy.
constexpr std::chrono::seconds kFailSafe{20};

TEST(Desktop, OpenableAddresses) {
  struct Case {
    const char* url;
    bool ok;
  };
  const Case cases[] = {
      {"mailto:support@brenvik.com", true},
      {"MAILTO:support@brenvik.com", true},
      {"https://www.brenvik.com/help", true},
      {"http://www.brenvik.com", true},
      {"mailto:", false},                        // nothing after the scheme
      {"file:///usr/bin/xterm", false},          // local files go through OpenPath
      {"javascript:alert(1)", false},
      {"-e", false},                             // would be read as an option
      {"--help", false},
      {"https://a b", false},
      {"https://a\nb", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::IsOpenableUrl(c.url), c.ok) << c.url;

  EXPECT_TRUE(platform::IsOpenablePath("/home/user/IMG"));
  EXPECT_FALSE(platform::IsOpenablePath("relative/path"));
  EXPECT_FALSE(platform::IsOpenablePath("-rf"));
  EXPECT_FALSE(platform::IsOpenablePath("/tmp/a\nb"));
  EXPECT_FALSE(platform::IsOpenablePath("/"));
}

TEST(Desktop, NoLayerOpensNothing) {
  platform::ScopedLayers none(platform::Layers{});
  EXPECT_FALSE(platform::Desktop().OpenUrl("https://www.brenvik.com"));
  EXPECT_FALSE(platform::Desktop().OpenPath("/tmp"));
}

TEST(Desktop, TheOpenerGetsTheTargetAsOneArgument) {
  // "touch" stands in for the opener: the file it makes carries exactly the
  // argument it was given, shell characters and blanks included.
  testsupport::TempDataFolder folder;
  const std::filesystem::path target = folder.File("a b;$(echo x)|`id`&.txt");
  auto desktop = platform::MakeProgramDesktop("touch");
  ASSERT_TRUE(desktop->OpenPath(target.string()));
  for (int i = 0; i < 3000 && !std::filesystem::exists(target); ++i) {  // a fail-safe of 30 s
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()),
            1);

  EXPECT_FALSE(desktop->OpenUrl("--version"));  // refused before anything starts
}

// An opener that cannot be started is told, with what it was to open,
// once known; the caller has gone on.
TEST(Desktop, AnOpenerThatCannotBeStartedIsTold) {
  struct Told {
    std::mutex mutex;
    std::vector<std::string> targets;
  };
  const auto told = std::make_shared<Told>();
  platform::SetOnNotOpened([told](const std::string& target) {
    std::lock_guard lock(told->mutex);
    told->targets.push_back(target);
  });
  EXPECT_TRUE(platform::MakeProgramDesktop("/nonexistent/opener")->OpenUrl("https://www.brenvik.com"));
  EXPECT_TRUE(testsupport::WaitFor(
      [&] {
        std::lock_guard lock(told->mutex);
        return !told->targets.empty();
      },
      kFailSafe));
  EXPECT_TRUE(platform::MakeProgramDesktop("true")->OpenPath("/tmp"));
  EXPECT_TRUE(platform::LeftWork::WaitUntilNone(std::chrono::steady_clock::now() + kFailSafe));
  platform::SetOnNotOpened({});
  std::lock_guard lock(told->mutex);
  EXPECT_EQ(told->targets, std::vector<std::string>{"https://www.brenvik.com"});
}

// With the starter stopped, an address is handed over and the caller goes
// on at once (the window's thread waits for no start); the opener starts
// once the stopped starter has been replaced.
TEST(Desktop, TheCallerWaitsForNoStart) {
  testsupport::TempDataFolder folder;
  const std::filesystem::path target = folder.File("opened");
  testsupport::HeldProcess starter(testsupport::StarterPid());
  ASSERT_TRUE(starter.Signal(SIGSTOP));
  EXPECT_TRUE(platform::MakeProgramDesktop("touch")->OpenPath(target.string()));
  // Back while the stopped starter is still the one there: not replaced
  // yet, nothing started.
  EXPECT_FALSE(starter.EndsWithin(std::chrono::milliseconds(0))) << "the call waited for the start";
  EXPECT_FALSE(std::filesystem::exists(target)) << "the call waited for the start";
  EXPECT_TRUE(testsupport::WaitFor([&] { return std::filesystem::exists(target); }, kFailSafe));
  if (!starter.EndsWithin(kFailSafe)) starter.Signal(SIGKILL);
}

}  // namespace
