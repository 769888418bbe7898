/*
 * Runs the identification on a local copy of the host's shared values, profile and sub-pages, then
 * writes that copy back whatever the result, so the host's own state stays unchanged until the run
 * has ended.
 */
#include "transport/BlueCorePath.h"

namespace {

class CEngineBlueCorePath final : public IBlueCorePath {
 public:
  BlueCoreOutcome Identify(IRecognitionHost& host, const CDeviceProfile* pSaved) override {
    // IdentifyBlueCoreDevice relies on its caller having closed these.
    host.CloseHidHandles();

    BlueCoreMainState state;
    // Loaded because a run that finds no device returns before resetting the target, and the old
    // value is then stored again below.
    state.nDeviceTarget = host.Value(SharedValue::DeviceTarget);
    state.bRecognized = host.Value(SharedValue::Recognized);
    state.nUsbStatus = host.Value(SharedValue::UsbStatus);
    state.profile = host.Profile();
    const SubPageState pages = host.SubPages();
    state.nSubPageCount = pages.nCount;
    for (int i = 0; i < kMaxSubPages; ++i) state.anSubPageKind[size_t(i)] = pages.anKinds[i];
    state.nSubPage = pages.nCurrent;
    // Input for GetSubPages only, so it is not written back.
    state.nHidVariant1 = host.Value(SharedValue::HidVariant1);

    BlueCoreRequest request;
    request.pSaved = pSaved;
    // Capturing host by reference is enough: the request lives no longer than this call.
    request.matchesTarget = [&host](int nTarget, int nCode) { return host.MatchesDeviceTarget(nTarget, nCode); };
    request.putBackKeys = [&host](CPsStore& store, const std::array<std::uint8_t, 8>& address) {
      return host.PutBackKeys(store, address);
    };
    request.sought = host.SoughtUnit();
    request.bSavedOnlyToUnitTold = host.WritesBackOnlyToUnitTold();

    BlueCoreOutcome outcome;
    outcome.nResult = IdentifyBlueCoreDevice(state, request, &outcome.report);

    // Failures are stored too: a device that fell silent leaves Recognized at 0 and a default
    // profile.
    host.SetValue(SharedValue::DeviceTarget, state.nDeviceTarget);
    host.SetValue(SharedValue::Recognized, state.bRecognized);
    host.SetValue(SharedValue::UsbStatus, state.nUsbStatus);
    host.Profile() = state.profile;
    SubPageState filled;
    filled.nCount = state.nSubPageCount;
    for (int i = 0; i < kMaxSubPages; ++i) filled.anKinds[i] = state.anSubPageKind[size_t(i)];
    filled.nCurrent = state.nSubPage;
    host.SetSubPages(filled);
    return outcome;
  }
};

}  // namespace

std::unique_ptr<IBlueCorePath> MakeBlueCorePath() { return std::make_unique<CEngineBlueCorePath>(); }
