// The desktop layer: what may be handed to the opener, and how the opener is
// started (one argument, no shell).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/Desktop.h"
#include "platform/Platform.h"
#include "support/TempDataFolder.h"

namespace {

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
  EXPECT_FALSE(platform::MakeProgramDesktop("/nonexistent/opener")->OpenUrl("https://www.brenvik.com"));
}

}  // namespace
