#include "platform/WebClient.h"

#include "platform/Platform.h"

namespace platform {
namespace {

// What the program sees while no web layer is installed: no network.
class NoNetwork final : public IWebClient {
 public:
  WebResult Get(const std::string&, IWebReceiver&) override {
    WebResult result;
    result.error = WebError::Connect;
    result.message = "no network layer installed";
    return result;
  }
};

}  // namespace

IWebClient& Web() {
  static NoNetwork none;
  IWebClient* layer = Current().web;
  return layer != nullptr ? *layer : none;
}

}  // namespace platform
