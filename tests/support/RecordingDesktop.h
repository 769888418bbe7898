#pragma once
// A desktop layer for tests: records every address and path the program
// hands to the desktop instead of starting anything. Install it with
// platform::Layers::desktop.

#include <string>
#include <vector>

#include "platform/Desktop.h"

namespace testsupport {

class RecordingDesktop final : public platform::IDesktop {
 public:
  bool OpenUrl(const std::string& url) override {
    urls.push_back(url);
    return result;
  }
  bool OpenPath(const std::string& path) override {
    paths.push_back(path);
    return result;
  }

  std::vector<std::string> urls;   // in the order opened
  std::vector<std::string> paths;
  bool result = true;              // what every call answers
};

}  // namespace testsupport
