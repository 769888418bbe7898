#include "transport/BlueCorePath.h"

namespace {

// The persistent-store identification is not built yet: no device is found
// this way.
class CNoBlueCorePath final : public IBlueCorePath {
 public:
  BlueCoreOutcome Identify(IRecognitionHost& host, ProfileWorkValues&, const CDeviceProfile*) override {
    host.CloseHidHandles();
    return {};
  }
};

}  // namespace

std::unique_ptr<IBlueCorePath> MakeBlueCorePath() { return std::make_unique<CNoBlueCorePath>(); }
