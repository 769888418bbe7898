// The fault sweep: the firmware transfer paths, every step of each, every
// fault its simulated device can show there, in the real main window. Each
// run must end as a failure with the path's text for that step and fault
// (a device off the bus by then said to be disconnected, the code kept),
// leave the window idle, keep the settings archive written before the
// transfer began, and a second update from where the failure left things
// must succeed (the user switches a misbehaving device off and on, and
// identifies it again when its firmware changed, the window forgot it as
// gone or went back to its welcome page).
//
// Adding a path: write a SweepDevice for its simulated device (how a fault
// is injected at a step, how the device is brought back to work), and add a
// row to kPaths with its model, its steps and the faults each step can show,
// and its failure texts. The test cases are made from the rows: every path
// with every step with every fault.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "firmware/AuxChipTransfer.h"
#include "firmware/CameraCardPhase.h"
#include "firmware/ControlReportTransfer.h"
#include "firmware/DfuFileCheck.h"
#include "firmware/HidTwoStageTransfer.h"
#include "platform/DfuEngine.h"
#include "support/MessageBoxWatcher.h"
#include "support/UpdateWindowTest.h"
#include "support/sim/SimAuxChip.h"
#include "support/sim/SimCameraCard.h"
#include "support/sim/SimSwitchedHeadset.h"
#include "support/sim/SimTwoChipHeadset.h"
#include "support/sim/SimControlTransfer.h"
#include "text/Texts.h"
#include "transport/HidReports.h"
#include "transport/UsbVendor.h"

namespace {

using sim::SimControlFault;
using sim::SimControlStep;
using sim::SimTransferFault;
using sim::SimTransferStep;
using testsupport::DfuFileFor;
using testsupport::Pump;

// The faults a simulated device can show.
enum class Fault {
  kNoAck,         // takes the request, never answers
  kWrongAck,      // answers with a failure status
  kWrongCrc,      // answers a chunk with a CRC other than its own
  kDisconnect,    // leaves the bus when it receives the request
  kWriteRefused,  // the request cannot be sent
  kBusyForEver,   // answers busy to every request from then on
  kNeverBack,     // does not come back after its restart
  kFails,         // an engine activity ends with an error code
  kNotStarted,    // an engine activity cannot be started
};

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::kNoAck: return "NoAck";
    case Fault::kWrongAck: return "WrongAck";
    case Fault::kWrongCrc: return "WrongCrc";
    case Fault::kDisconnect: return "Disconnect";
    case Fault::kWriteRefused: return "WriteRefused";
    case Fault::kBusyForEver: return "BusyForEver";
    case Fault::kNeverBack: return "NeverBack";
    case Fault::kFails: return "Fails";
    case Fault::kNotStarted: return "NotStarted";
  }
  return "?";
}

// The simulated device of one path, during one case.
class SweepDevice {
 public:
  virtual ~SweepDevice() = default;
  // From the first request of step nStep on (every request of that step),
  // the device shows fault.
  virtual void Inject(int nStep, Fault fault) = 0;
  // The user brings the device back to work: switched off and on, it runs
  // what it runs and takes a new transfer.
  virtual void Recover() = 0;
  // Runs action when the transfer's first part begins.
  virtual void OnTransferStart(std::function<void()> action) = 0;
  // The firmware the device runs now (major, minor).
  virtual std::pair<int, int> Firmware() const = 0;
};

class FaultSweep;

struct SweepStep {
  std::string name;
  std::vector<Fault> faults;
  // The step comes before the transfer begins: a failure there leaves the
  // settings archive as it was before the update (none in a new data
  // folder).
  bool bBeforeTransfer = false;
};

// One transfer path under the sweep.
struct SweepPath {
  const char* name;
  int nModel;
  std::vector<SweepStep> steps;
  // The status line (English) after a failure at step nStep with fault.
  std::string (*failureText)(int nStep, Fault fault);
  // Puts the path's device on the bus: model nModel, running 1.2, taking the
  // fixture's package and coming back with 2.0.
  std::unique_ptr<SweepDevice> (*plug)(FaultSweep& test, const SweepPath& path);
  // Whether a failure at step nStep with fault finds the device not the
  // recognised one: the window says so and goes back to its welcome page
  // (null: never).
  bool (*notTheDevice)(int nStep, Fault fault) = nullptr;
};

// --- the plain HID part transfer ---

// A device that takes the part transfer over its HID interface.
class HidPartSweepDevice final : public SweepDevice {
 public:
  // steps: the path's steps of this device (HidPartSteps, HidImageSteps), by
  // name.
  HidPartSweepDevice(std::shared_ptr<sim::SimHidDevice> device, std::shared_ptr<sim::SimFirmwareTransfer> transfer,
                     const std::vector<SweepStep>& steps)
      : m_device(std::move(device)), m_transfer(std::move(transfer)) {
    const std::pair<std::string_view, SimTransferStep> kNames[] = {{"Begin", SimTransferStep::kBegin},
                                                                   {"Data", SimTransferStep::kData},
                                                                   {"End", SimTransferStep::kEnd},
                                                                   {"Ready", SimTransferStep::kReady},
                                                                   {"Finish", SimTransferStep::kFinish},
                                                                   {"Resume", SimTransferStep::kResume}};
    for (const SweepStep& step : steps) {
      // The restart has no request of its own (Fault::kNeverBack only).
      SimTransferStep simStep = SimTransferStep::kFinish;
      for (const auto& [name, known] : kNames) {
        if (step.name.ends_with(name)) simStep = known;
      }
      m_steps.push_back(simStep);
    }
  }

  void Inject(int nStep, Fault fault) override {
    if (fault == Fault::kNeverBack) {
      m_transfer->SetRestart(sim::SimRestart::kNever);
      m_bStayedAway = true;
      return;
    }
    const SimTransferStep step = m_steps[size_t(nStep)];
    if (fault == Fault::kBusyForEver) {
      m_transfer->OnFirst(step, [device = std::weak_ptr<sim::SimHidDevice>(m_device)] {
        if (auto d = device.lock()) d->SetBusyReplies(-1);
      });
      return;
    }
    const SimTransferFault simFault = fault == Fault::kNoAck       ? SimTransferFault::kNoAck
                                      : fault == Fault::kWrongAck   ? SimTransferFault::kWrongAck
                                      : fault == Fault::kDisconnect ? SimTransferFault::kDisconnect
                                                                    : SimTransferFault::kWriteRefused;
    // Every request of the step, however often the path asks again.
    for (int n = 0; n < 16; ++n) m_transfer->FailAt(step, n, simFault);
  }

  void Recover() override {
    m_device->SetBusyReplies(0);
    if (m_bStayedAway) {
      m_transfer->SetRestart(sim::SimRestart::kNewVersion);
      m_transfer->ComeBack();
      m_bStayedAway = false;
    }
    m_transfer->PowerCycle();
  }

  void OnTransferStart(std::function<void()> action) override {
    m_transfer->OnFirst(SimTransferStep::kBegin, std::move(action));
  }

  std::pair<int, int> Firmware() const override { return {m_device->State().version[0], m_device->State().version[1]}; }

 private:
  std::shared_ptr<sim::SimHidDevice> m_device;
  std::shared_ptr<sim::SimFirmwareTransfer> m_transfer;
  std::vector<SimTransferStep> m_steps;
  bool m_bStayedAway = false;
};

const std::vector<Fault> kRequestFaults = {Fault::kNoAck, Fault::kWrongAck, Fault::kDisconnect, Fault::kWriteRefused,
                                           Fault::kBusyForEver};

// The steps of a HID part transfer, with the readiness question where the
// path asks it, and the restart after the finish.
std::vector<SweepStep> HidPartSteps(bool bAsksReady) {
  std::vector<SweepStep> steps = {{"Begin", kRequestFaults}, {"Data", kRequestFaults}, {"End", kRequestFaults}};
  if (bAsksReady) steps.push_back({"Ready", kRequestFaults});
  steps.push_back({"Finish", kRequestFaults});
  steps.push_back({"Restart", {Fault::kNeverBack}});
  return steps;
}

// The steps of the single image with restart (not of the hold group): the
// image, its finish, the restart and the resume after it.
std::vector<SweepStep> HidImageSteps() {
  return {{"Begin", kRequestFaults},  {"Data", kRequestFaults},   {"End", kRequestFaults},
          {"Finish", kRequestFaults}, {"Restart", {Fault::kNeverBack}}, {"Resume", kRequestFaults}};
}

// --- the control reports with CRC ---

// A device that takes its image in control reports on its own interface.
class ControlSweepDevice final : public SweepDevice {
 public:
  // steps: the path's steps of this device (ControlSteps), by name; the
  // transfer starts with the first one's request.
  ControlSweepDevice(std::shared_ptr<sim::SimHidDevice> device, std::shared_ptr<sim::SimControlTransfer> transfer,
                     const std::vector<SweepStep>& steps)
      : m_device(std::move(device)), m_transfer(std::move(transfer)) {
    struct Known {
      std::string_view name;
      SimControlStep step;
      int command;
    };
    static const Known kKnown[] = {{"Version", SimControlStep::kVersion, HIDCMD_GET_VERSION},
                                   {"Begin", SimControlStep::kBegin, HIDCMD_PART_BEGIN},
                                   {"Chunk", SimControlStep::kChunk, HIDCMD_PART_DATA},
                                   {"ImageCrc", SimControlStep::kImageCrc, HIDCMD_AUX_PART_CRC},
                                   {"Finish", SimControlStep::kFinish, HIDCMD_FINISH},
                                   {"Resume", SimControlStep::kResume, sim::kSimResumeCommand}};
    for (const SweepStep& step : steps) {
      // The restart has no request of its own (Fault::kNeverBack only).
      Known found = {step.name, SimControlStep::kFinish, -1};
      for (const Known& known : kKnown) {
        if (step.name.ends_with(known.name)) found = known;
      }
      m_steps.push_back(found.step);
      m_commands.push_back(found.command);
    }
  }

  void Inject(int nStep, Fault fault) override {
    if (fault == Fault::kNeverBack) {
      m_transfer->SetRestart(sim::SimRestart::kNever);
      return;
    }
    if (fault == Fault::kWriteRefused) {
      m_nRefused = m_commands[size_t(nStep)];
      Watch();
      return;
    }
    const SimControlStep step = m_steps[size_t(nStep)];
    const SimControlFault simFault = fault == Fault::kNoAck      ? SimControlFault::kNoAnswer
                                     : fault == Fault::kWrongAck ? SimControlFault::kRefused
                                     : fault == Fault::kWrongCrc ? SimControlFault::kWrongCrc
                                                                 : SimControlFault::kDisconnect;
    // From the step's next request on (identification asked its version).
    const int nFrom = m_transfer->Requests(step);
    for (int n = 0; n < 16; ++n) m_transfer->FailAt(step, nFrom + n, simFault);
  }

  void Recover() override {
    m_nRefused = -1;
    Watch();
    m_transfer->PowerCycle();
  }

  void OnTransferStart(std::function<void()> action) override {
    m_start = std::make_shared<std::function<void()>>(std::move(action));
    Watch();
  }

  std::pair<int, int> Firmware() const override { return {m_device->State().version[0], m_device->State().version[1]}; }

 private:
  // Every request passes here before the device takes it: the first request
  // of the transfer runs the start action, a request of the refused command
  // cannot be sent.
  void Watch() {
    m_device->SetWriteFilter(
        [start = m_start, nFirst = m_commands.front(), nRefused = m_nRefused](const std::vector<uint8_t>& request) {
          const int command = request.size() > 2 ? request[2] : -1;
          if (start && *start && command == nFirst) std::exchange(*start, nullptr)();
          return command != nRefused;
        });
  }

  std::shared_ptr<sim::SimHidDevice> m_device;
  std::shared_ptr<sim::SimControlTransfer> m_transfer;
  std::vector<SimControlStep> m_steps;
  std::vector<int> m_commands;
  std::shared_ptr<std::function<void()>> m_start;
  int m_nRefused = -1;
};

const std::vector<Fault> kControlFaults = {Fault::kNoAck, Fault::kWrongAck, Fault::kDisconnect, Fault::kWriteRefused};

// The image in control reports, its finish, the restart and the resume
// after it; prefix names the interface. The control device knows no busy
// answer.
std::vector<SweepStep> ControlImageSteps(const std::string& prefix = "") {
  std::vector<Fault> chunkFaults = kControlFaults;
  chunkFaults.push_back(Fault::kWrongCrc);
  return {{prefix + "Begin", kControlFaults},    {prefix + "Chunk", chunkFaults},
          {prefix + "ImageCrc", kControlFaults}, {prefix + "Finish", kControlFaults},
          {prefix + "Restart", {Fault::kNeverBack}}, {prefix + "Resume", kControlFaults}};
}

// The version question of the image's part, then the image.
std::vector<SweepStep> ControlSteps() {
  std::vector<SweepStep> steps = {{"Version", kControlFaults}};
  for (SweepStep& step : ControlImageSteps()) steps.push_back(std::move(step));
  return steps;
}

// --- an auxiliary interface first, then the device ---

// A device with an auxiliary interface that takes its part of the firmware
// first, then the device's own interface; the path's steps are the
// auxiliary interface's, then the device's.
class AuxThenMainSweepDevice final : public SweepDevice {
 public:
  // nAuxSteps: how many of the path's steps are the auxiliary image's.
  AuxThenMainSweepDevice(std::unique_ptr<SweepDevice> aux, std::unique_ptr<SweepDevice> main, int nAuxSteps)
      : m_aux(std::move(aux)), m_main(std::move(main)), m_nAuxSteps(nAuxSteps) {}

  void Inject(int nStep, Fault fault) override {
    if (nStep < m_nAuxSteps) return m_aux->Inject(nStep, fault);
    m_main->Inject(nStep - m_nAuxSteps, fault);
  }
  void Recover() override {
    m_aux->Recover();
    m_main->Recover();
  }
  void OnTransferStart(std::function<void()> action) override { m_aux->OnTransferStart(std::move(action)); }
  std::pair<int, int> Firmware() const override { return m_main->Firmware(); }

 private:
  std::unique_ptr<SweepDevice> m_aux, m_main;
  int m_nAuxSteps;
};

// The path's first steps, named prefix..., and the others.
std::pair<std::vector<SweepStep>, std::vector<SweepStep>> SplitAuxSteps(const std::vector<SweepStep>& steps,
                                                                        std::string_view prefix = "Aux") {
  const auto mainFrom = std::find_if(steps.begin(), steps.end(),
                                     [&](const SweepStep& step) { return !step.name.starts_with(prefix); });
  return {{steps.begin(), mainFrom}, {mainFrom, steps.end()}};
}

// The auxiliary image's steps, then the device's.
std::vector<SweepStep> AuxThenMainSteps(std::vector<SweepStep> mainSteps) {
  std::vector<SweepStep> steps = ControlImageSteps("Aux");
  for (SweepStep& step : mainSteps) steps.push_back(std::move(step));
  return steps;
}

// The auxiliary interface's part and its restart, then the device's image.
std::vector<SweepStep> TwoStageSteps() {
  std::vector<SweepStep> steps;
  for (SweepStep& step : HidPartSteps(false)) steps.push_back({"Aux" + step.name, std::move(step.faults)});
  for (SweepStep& step : HidImageSteps()) steps.push_back(std::move(step));
  return steps;
}

// --- the auxiliary chip beside the main chip ---

// The auxiliary chip of the voice-prompt language and camera paths: its own
// interface, shown while the device asks for it, taking one image (two on
// the cameras) in checksummed chunks. Switched off and on, the chip is a new
// one: nothing of a broken transfer, and no fault, stays in it.
class AuxChipSweepDevice final : public SweepDevice {
 public:
  // steps: the path's steps of the chip (AuxChipSteps); second: the camera's
  // second image (empty: none).
  AuxChipSweepDevice(sim::SimBus& bus, std::shared_ptr<sim::SimHidDevice> main, std::string image,
                     std::string second, const std::vector<SweepStep>& steps)
      : m_bus(bus), m_main(std::move(main)), m_image(std::move(image)), m_second(std::move(second)) {
    for (const SweepStep& step : steps) m_steps.push_back(step.name);
    PowerOn();
  }

  void Inject(int nStep, Fault fault) override {
    using F = sim::SimFaultKind;
    const std::string& step = m_steps[size_t(nStep)];
    if (step == "AuxAttach") {  // the device's request
      return m_main->InjectFaultOn(HIDCMD_AUX_ATTACH, -1, {fault == Fault::kNoAck ? F::NoReply : F::WrongStatus, 2});
    }
    if (step == "AuxShows") return m_bus.Hid().Remove(m_aux);
    if (step == "AuxReattach") return m_chip->RefuseAttachFrom(1);
    if (step == "AuxRestart") return m_chip->StayAwayAfterRestart();

    // The second image's steps begin with its begin (part 1).
    const bool bSecond = step.starts_with("Aux2");
    if (fault == Fault::kWrongCrc) {
      const auto refuse = [chip = m_chip, bImage = step.ends_with("ImageCrc")] {
        if (bImage) return chip->RefuseImageCrc(kAuxCrcTries);
        chip->RefuseChunkCrc(0, kAuxCrcTries);
      };
      if (!bSecond) return refuse();
      return Filter(HIDCMD_PART_BEGIN, [refuse](sim::SimHidDevice&, const std::vector<uint8_t>& request) {
        if (request[2] == 1) refuse();
        return true;
      });
    }
    const uint8_t command = step.ends_with("Begin")   ? HIDCMD_PART_BEGIN
                            : step.ends_with("Chunk") ? HIDCMD_PART_DATA
                            : step.ends_with("End")   ? HIDCMD_PART_END
                                                      : HIDCMD_FINISH;
    if (fault == Fault::kNoAck || fault == Fault::kWrongAck) {
      // Every answer of the step lost or refused.
      const sim::SimFault simFault = {fault == Fault::kNoAck ? F::NoReply : F::WrongStatus, 2};
      const auto queue = [command, simFault](sim::SimHidDevice& aux) {
        for (int n = 0; n < 16; ++n) aux.InjectFaultOn(command, -1, simFault);
      };
      if (!bSecond) return queue(*m_aux);
      return Filter(HIDCMD_PART_BEGIN, [queue](sim::SimHidDevice& aux, const std::vector<uint8_t>& request) {
        if (request[2] == 1) queue(aux);
        return true;
      });
    }
    // At the step's first request (of the second image: after its begin).
    const auto atRequest = [command, fault, bArmed = !bSecond](sim::SimHidDevice& aux,
                                                               const std::vector<uint8_t>& request) mutable {
      if (request[1] == HIDCMD_PART_BEGIN && request[2] == 1) bArmed = true;
      if (!bArmed || request[1] != command) return true;
      if (fault == Fault::kBusyForEver) aux.SetBusyReplies(-1);
      if (fault == Fault::kDisconnect) aux.Unplug();
      return fault != Fault::kWriteRefused;
    };
    Filter(command, atRequest, true);
  }

  void Recover() override { PowerOn(); }

  void OnTransferStart(std::function<void()> action) override { m_chip->OnAttach(std::move(action)); }

  // The device's firmware, not the chip's, is the path's.
  std::pair<int, int> Firmware() const override { return {}; }

 private:
  void PowerOn() {
    if (m_aux) m_bus.Hid().Remove(m_aux);
    m_aux = m_bus.AddHidDevice(sim::kSimAuxChipProductId);
    m_aux->State().version = {1, 0, 2, 1, 0, 0, 0, 0};  // takes checksums
    m_chip = sim::SimAuxChip::Attach(m_aux, m_main);
    m_chip->ExpectImage(m_image);
    if (!m_second.empty()) m_chip->ExpectSecondImage(m_second);
  }

  // Every request of command (of every command: bAll) passes filter before
  // the chip takes it.
  void Filter(uint8_t command, std::function<bool(sim::SimHidDevice&, const std::vector<uint8_t>&)> filter,
              bool bAll = false) {
    m_aux->SetWriteFilter([aux = std::weak_ptr<sim::SimHidDevice>(m_aux), command, filter = std::move(filter),
                           bAll](const std::vector<uint8_t>& request) mutable {
      const std::shared_ptr<sim::SimHidDevice> device = aux.lock();
      return !device || (!bAll && request[1] != command) || filter(*device, request);
    });
  }

  sim::SimBus& m_bus;
  std::shared_ptr<sim::SimHidDevice> m_main, m_aux;
  std::shared_ptr<sim::SimAuxChip> m_chip;
  std::string m_image, m_second;
  std::vector<std::string> m_steps;
};

// The chip's steps: the attach, its interface shown, the image, the finish
// and the restart. Every request fault on the chip's own requests, the
// checksums found wrong, the device's attach lost or refused.
std::vector<SweepStep> AuxChipSteps() {
  return {{"AuxAttach", {Fault::kNoAck, Fault::kWrongAck}},
          {"AuxShows", {Fault::kNeverBack}},
          {"AuxBegin", kRequestFaults},
          {"AuxChunk", kRequestFaults},
          {"AuxChunkCrc", {Fault::kWrongCrc}},
          {"AuxImageCrc", {Fault::kWrongCrc}},
          {"AuxEnd", kRequestFaults},
          {"AuxFinish", kRequestFaults},
          {"AuxReattach", {Fault::kWrongAck}},
          {"AuxRestart", {Fault::kNeverBack}}};
}

// The voice-prompt language path: the chip, then the device's two parts
// (the plain part transfer, swept on its own path, with one fault of each
// kind of its code).
std::vector<SweepStep> LanguageSteps() {
  std::vector<SweepStep> steps = AuxChipSteps();
  const std::vector<SweepStep> main = {{"Begin", {Fault::kWrongAck}},
                                       {"Data", {Fault::kWriteRefused, Fault::kDisconnect}},
                                       {"End", {Fault::kNoAck}},
                                       {"Finish", {Fault::kBusyForEver}},
                                       {"Restart", {Fault::kNeverBack}}};
  steps.insert(steps.end(), main.begin(), main.end());
  return steps;
}

// --- the camera's memory card ---

// A camera's memory card: opened to the PC, its card file written, taken
// back and installed by the camera, opened again and checked, and closed.
class CameraCardSweepDevice final : public SweepDevice {
 public:
  // nStatePolls: how often the path asks the card's state before it gives
  // up on it.
  CameraCardSweepDevice(std::shared_ptr<sim::SimHidDevice> camera, std::shared_ptr<sim::SimCameraCard> card,
                        const std::vector<SweepStep>& steps, int nStatePolls)
      : m_camera(std::move(camera)), m_card(std::move(card)), m_nStatePolls(nStatePolls) {
    for (const SweepStep& step : steps) m_steps.push_back(step.name);
  }

  void Inject(int nStep, Fault fault) override {
    using F = sim::SimFaultKind;
    const std::string& step = m_steps[size_t(nStep)];
    if (step == "CardFound") return std::filesystem::remove(m_card->Marker()), void();
    if (step == "CardInstall") return m_card->HidesAfterInstall();
    // The command's first request of the update, then its second.
    const auto [command, n] = step == "CardOpen"     ? std::pair{HIDCMD_CARD_OPEN, 0}
                              : step == "CardState"  ? std::pair{HIDCMD_CARD_STATE, 0}
                              : step == "CardClose"  ? std::pair{HIDCMD_CARD_CLOSE, 0}
                              : step == "CardReopen" ? std::pair{HIDCMD_CARD_OPEN, 1}
                                                     : std::pair{HIDCMD_CARD_CLOSE, 1};
    if (command == HIDCMD_CARD_STATE) {
      // Every question of the first wait for the card.
      const sim::SimFault simFault = {fault == Fault::kNoAck ? F::NoReply : F::WrongStatus, 2};
      for (int nPoll = 0; nPoll < m_nStatePolls; ++nPoll) m_camera->InjectFaultOn(command, -1, simFault);
      return;
    }
    if (fault == Fault::kNoAck) return m_camera->InjectFaultOn(command, -1, {F::NoReply, 0});
    m_card->FailFrom(command, n);
  }

  void Recover() override {
    m_card->PowerCycle();
    if (!std::filesystem::exists(m_card->Marker())) testsupport::WriteFile(m_card->Marker(), "1.0");
  }

  void OnTransferStart(std::function<void()> action) override { m_card->OnOpen(std::move(action)); }

  // The device's firmware, not the card's, is the path's.
  std::pair<int, int> Firmware() const override { return {}; }

 private:
  std::shared_ptr<sim::SimHidDevice> m_camera;
  std::shared_ptr<sim::SimCameraCard> m_card;
  std::vector<std::string> m_steps;
  int m_nStatePolls;
};

// The card phase's steps.
std::vector<SweepStep> CardSteps() {
  return {{"CardOpen", {Fault::kNoAck, Fault::kWrongAck}},   {"CardState", {Fault::kNoAck, Fault::kWrongAck}},
          {"CardFound", {Fault::kNeverBack}},                 {"CardClose", {Fault::kNoAck, Fault::kWrongAck}},
          {"CardReopen", {Fault::kWrongAck}},                 {"CardInstall", {Fault::kNeverBack}},
          {"CardFinalClose", {Fault::kWrongAck}}};
}

// The card-capable HID models: the card phase with its polls, then the
// plain part transfer (swept on its own path: one fault of each kind of its
// code here).
std::vector<SweepStep> HidCardSteps() {
  std::vector<SweepStep> steps = CardSteps();
  const std::vector<SweepStep> parts = {{"Data", {Fault::kWriteRefused}},
                                        {"Ready", {Fault::kNoAck}},
                                        {"Finish", {Fault::kWrongAck}},
                                        {"Restart", {Fault::kNeverBack}}};
  steps.insert(steps.end(), parts.begin(), parts.end());
  return steps;
}

// The camera path: the card phase, then the chip's two images, then the
// device's parts. The chip's image and the parts are swept with every fault
// on their own paths: here one fault of each kind of their code, and the
// second image.
std::vector<SweepStep> CameraSteps() {
  std::vector<SweepStep> steps = CardSteps();
  const std::vector<SweepStep> others = {{"AuxAttach", {Fault::kWrongAck}},
                                  {"AuxShows", {Fault::kNeverBack}},
                                  {"AuxBegin", {Fault::kNoAck}},
                                  {"AuxChunk", {Fault::kWriteRefused, Fault::kDisconnect}},
                                  {"AuxChunkCrc", {Fault::kWrongCrc}},
                                  {"AuxImageCrc", {Fault::kWrongCrc}},
                                  {"AuxEnd", {Fault::kWrongAck}},
                                  {"AuxFinish", {Fault::kBusyForEver}},
                                  {"AuxReattach", {Fault::kWrongAck}},
                                  {"AuxRestart", {Fault::kNeverBack}},
                                  {"Aux2Chunk", {Fault::kNoAck, Fault::kWriteRefused, Fault::kDisconnect}},
                                  {"Aux2ChunkCrc", {Fault::kWrongCrc}},
                                  {"Aux2ImageCrc", {Fault::kWrongCrc}},
                                  {"Begin", {Fault::kWrongAck}},
                                  {"Data", {Fault::kWriteRefused}},
                                  {"Finish", {Fault::kNoAck}},
                                  {"Restart", {Fault::kNeverBack}}};
  steps.insert(steps.end(), others.begin(), others.end());
  return steps;
}

// --- two Bluetooth chips and a microcontroller ---

// The two-chip headset: its microcontroller put into its bootloader and
// written by the flash loader over the headset's serial converter, then
// the Bluetooth part to both chips' interfaces, a finish to each, and the
// restart of both.
class TwoChipSweepDevice final : public SweepDevice {
 public:
  // steps: the path's (TwoChipSteps); those named "Second..." are the second
  // interface's, the Bluetooth part's others the first's.
  TwoChipSweepDevice(std::unique_ptr<sim::SimTwoChipHeadset> headset, const std::vector<SweepStep>& steps)
      : m_headset(std::move(headset)),
        m_first(m_headset->first, m_headset->firstTransfer, steps),
        m_second(m_headset->second, m_headset->secondTransfer, steps) {
    for (const SweepStep& step : steps) m_steps.push_back(step.name);
  }

  void Inject(int nStep, Fault fault) override {
    const std::string& step = m_steps[size_t(nStep)];
    if (step == "Bootloader") {
      m_headset->bRefuseBootloader = true;
    } else if (step == "Loader") {
      m_headset->mcu.StopAnsweringAfterWrites(1);
    } else if (step.starts_with("Second")) {
      m_second.Inject(nStep, fault);
    } else {
      m_first.Inject(nStep, fault);
    }
  }

  void Recover() override {
    m_headset->bRefuseBootloader = false;
    m_headset->mcu.StopAnsweringAfterWrites(-1);
    m_first.Recover();
    m_second.Recover();
  }

  // The update's first request: its greeting to the first interface.
  void OnTransferStart(std::function<void()> action) override {
    m_headset->first->SetHandler(
        0x30, [action = std::move(action)](sim::SimHidDevice&, const std::vector<uint8_t>&) mutable {
          if (action) std::exchange(action, nullptr)();
          return sim::SimAnswer::Status(0);
        });
  }

  std::pair<int, int> Firmware() const override { return m_first.Firmware(); }

 private:
  std::unique_ptr<sim::SimTwoChipHeadset> m_headset;
  HidPartSweepDevice m_first, m_second;
  std::vector<std::string> m_steps;
};

// The microcontroller's steps, then the Bluetooth part's (the plain part
// transfer, one fault of each kind of its code).
std::vector<SweepStep> TwoChipSteps() {
  return {{"Bootloader", {Fault::kWrongAck}}, {"Loader", {Fault::kNoAck}},
          {"Begin", {Fault::kWrongAck}},      {"Data", {Fault::kWriteRefused, Fault::kNoAck}},
          {"End", {Fault::kDisconnect}},      {"Finish", {Fault::kBusyForEver}},
          {"Restart", {Fault::kNeverBack}},   {"SecondFinish", {Fault::kWrongAck}}};
}

// --- the chip's DFU engine ---

// A BlueCore headset updated through the DFU engine: switched to its
// firmware-management mode (or, already there, taken over), the image
// downloaded, the manifest applied.
class EngineSweepDevice final : public SweepDevice {
 public:
  // firstActivity: the engine's first activity on the device.
  explicit EngineSweepDevice(std::shared_ptr<sim::SimBlueCoreDevice> device,
                             int firstActivity = platform::kDfuActivityReconfigure)
      : m_device(std::move(device)), m_nFirstActivity(firstActivity) {}

  // nStep: the row of EngineSteps.
  void Inject(int nStep, Fault fault) override {
    const int kActivities[] = {m_nFirstActivity, platform::kDfuActivityDownload, platform::kDfuActivityManifest};
    if (fault == Fault::kNeverBack) return m_device->SetReturn(sim::SimDfuReturn::kNever);
    const int activity = kActivities[nStep];
    if (fault == Fault::kNotStarted) return m_device->RefuseStart(activity);
    // A download breaks off after two blocks.
    m_device->FailActivity(activity, 1, activity == platform::kDfuActivityDownload ? 2 : 0);
  }

  void Recover() override { m_device->PowerCycle(); }

  void OnTransferStart(std::function<void()> action) override {
    m_device->OnStart(m_nFirstActivity, std::move(action));
  }

  // Version key 0x02A4 holds major and minor as one number (42: 4.2).
  std::pair<int, int> Firmware() const override {
    const std::optional<std::vector<uint16_t>> key = m_device->Key(0x02A4);
    const int n = key && !key->empty() ? (*key)[0] & 0xFF : 0;
    return {n / 10, n % 10};
  }

 private:
  std::shared_ptr<sim::SimBlueCoreDevice> m_device;
  int m_nFirstActivity;
};

// The engine's activities and the device's return; first names the first
// activity.
std::vector<SweepStep> EngineSteps(const std::string& first = "Reconfigure") {
  const std::vector<Fault> faults = {Fault::kFails, Fault::kNotStarted};
  return {{first, faults}, {"Download", faults}, {"Manifest", faults}, {"Return", {Fault::kNeverBack}}};
}

// --- two devices, one engine after the other ---

// The two-device model: two BlueCore devices, each updated by an engine of
// its own, the second once the first is back; the path's steps are the
// first device's, then the second's.
class TwoDeviceSweepDevice final : public SweepDevice {
 public:
  TwoDeviceSweepDevice(std::shared_ptr<sim::SimBlueCoreDevice> first, std::shared_ptr<sim::SimBlueCoreDevice> second)
      : m_first(std::move(first)), m_second(std::move(second)) {}

  // nStep: the row of TwoDeviceSteps.
  void Inject(int nStep, Fault fault) override {
    const int nEngineSteps = int(EngineSteps().size());
    if (nStep < nEngineSteps) return m_first.Inject(nStep, fault);
    m_second.Inject(nStep - nEngineSteps, fault);
  }

  // The user switches the headset off and on: both devices.
  void Recover() override {
    m_first.Recover();
    m_second.Recover();
  }

  void OnTransferStart(std::function<void()> action) override { m_first.OnTransferStart(std::move(action)); }

  // The firmware both devices run; none (-1.-1) while they run different
  // ones.
  std::pair<int, int> Firmware() const override {
    const std::pair<int, int> first = m_first.Firmware();
    return first == m_second.Firmware() ? first : std::make_pair(-1, -1);
  }

 private:
  EngineSweepDevice m_first, m_second;
};

// The engine's steps on the first device, then on the second.
std::vector<SweepStep> TwoDeviceSteps() {
  std::vector<SweepStep> steps;
  for (const char* device : {"First", "Second"}) {
    for (SweepStep& step : EngineSteps()) steps.push_back({device + step.name, std::move(step.faults)});
  }
  return steps;
}

// --- the HID switch, then the chip's DFU engine ---

// A headset switched over HID into firmware-management mode, where the DFU
// engine takes it over; the path's steps are the switch's, then the
// engine's. Switched off and on, it is the HID device in normal mode again.
class SwitchedSweepDevice final : public SweepDevice {
 public:
  explicit SwitchedSweepDevice(std::unique_ptr<sim::SimSwitchedHeadset> headset)
      : m_headset(std::move(headset)), m_engine(m_headset->engine, platform::kDfuActivityTakeOver) {}

  // nStep: the row of SwitchedSteps.
  void Inject(int nStep, Fault fault) override {
    if (nStep > 0) return m_engine.Inject(nStep - 1, fault);
    switch (fault) {
      case Fault::kWrongAck: return m_headset->SetSwitch(sim::SimSwitch::kRefused);
      case Fault::kNoAck: return m_headset->SetSwitch(sim::SimSwitch::kSilent);
      case Fault::kNeverBack: return m_headset->SetSwitch(sim::SimSwitch::kStaysAway);
      default:  // the request cannot be sent
        m_headset->hid->SetWriteFilter([](const std::vector<uint8_t>& request) {
          return request.size() < 2 || request[1] != HIDCMD_PART_DATA_LAST;
        });
    }
  }

  void Recover() override {
    m_headset->hid->SetWriteFilter(nullptr);
    m_headset->PowerCycle();
  }

  // The transfer begins once the engine takes the switched device over.
  void OnTransferStart(std::function<void()> action) override { m_engine.OnTransferStart(std::move(action)); }

  // Both devices report the chip's firmware.
  std::pair<int, int> Firmware() const override { return m_engine.Firmware(); }

 private:
  std::unique_ptr<sim::SimSwitchedHeadset> m_headset;
  EngineSweepDevice m_engine;
};

// The switch (before the transfer: nothing is archived or written yet), then
// the engine's steps from its takeover.
std::vector<SweepStep> SwitchedSteps() {
  std::vector<SweepStep> steps = {
      {"Switch", {Fault::kNoAck, Fault::kWrongAck, Fault::kWriteRefused, Fault::kNeverBack}, true}};
  for (SweepStep& step : EngineSteps("TakeOver")) steps.push_back(std::move(step));
  return steps;
}

// --- the fixture ---

class FaultSweep : public testsupport::UpdateWindowTest {
 public:
  // The device of a HID part-transfer path (UpdateWindowTest::AddDevice).
  std::unique_ptr<SweepDevice> PlugHidPartDevice(const SweepPath& path) {
    AddDevice(path.nModel, {1, 2}, {2, 0});
    return std::make_unique<HidPartSweepDevice>(m_hid, m_transfer, path.steps);
  }

  // The device of the single image with restart: the package's first part
  // is its image.
  std::unique_ptr<SweepDevice> PlugHidImageDevice(const SweepPath& path) {
    AddDevice(path.nModel, {1, 2}, {2, 0});
    m_transfer->SetForm({true, true});
    m_transfer->ExpectParts({{0, m_part1}});
    return std::make_unique<HidPartSweepDevice>(m_hid, m_transfer, path.steps);
  }

  // The device of the control reports, found over HID; the package holds its
  // one image, as the part whose version the device is asked first.
  std::unique_ptr<SweepDevice> PlugControlDevice(const SweepPath& path) {
    m_hid = m_bus.AddHidDevice(uint16_t(path.nModel));
    m_hid->State().version = {1, 2, 0, 0, 0, 0, 0, 0};
    auto control = sim::SimControlTransfer::Attach(m_hid);
    control->SetNewVersion({2, 0, 0, 0});
    const std::string image = testsupport::PatternBytes(2100, 4);
    control->ExpectImages({image});
    control->SetPartVersion(1, {1, 2, 0, 0, 0});  // not the package's
    testsupport::PackageBuilder b;
    b.Model(std::uint32_t(path.nModel)).AddPart(1, 1, image);
    m_package = b.Build().bytes;
    PreparePage();
    return std::make_unique<ControlSweepDevice>(m_hid, std::move(control), path.steps);
  }

  // A device with an auxiliary interface: the auxiliary image is the
  // package's record nAuxRecord, with target nAuxTarget; the other two
  // records go to the device, as two parts or (bOneImage) the first as one
  // image with restart.
  std::unique_ptr<SweepDevice> PlugAuxThenMainDevice(const SweepPath& path, int nAuxRecord, int nAuxTarget,
                                                      bool bOneImage) {
    AddDevice(path.nModel, {1, 2}, {2, 0});
    auto auxDevice = m_bus.AddHidDevice(kAuxInterfaceProductId);
    auto aux = sim::SimControlTransfer::Attach(auxDevice);
    const std::string auxImage = testsupport::PatternBytes(100, 3);
    aux->ExpectImages({auxImage});
    std::vector<std::pair<std::uint32_t, std::string>> records = {{0, m_part1}, {0, m_part2}};
    records.insert(records.begin() + nAuxRecord, {std::uint32_t(nAuxTarget), auxImage});
    testsupport::PackageBuilder b;
    b.Model(std::uint32_t(path.nModel));
    for (std::size_t n = 0; n < records.size(); ++n) b.AddPart(records[n].first, std::uint32_t(n + 1), records[n].second);
    m_package = b.Build().bytes;
    if (bOneImage) {
      m_transfer->SetForm({true, true});
      m_transfer->ExpectParts({{0, m_part1}});
    } else {
      // Part ids count from 1 in record order.
      m_transfer->ExpectParts({{1, m_part1}, {nAuxRecord == 1 ? 3 : 2, m_part2}});
    }
    const auto [auxSteps, mainSteps] = SplitAuxSteps(path.steps);
    return std::make_unique<AuxThenMainSweepDevice>(
        std::make_unique<ControlSweepDevice>(std::move(auxDevice), std::move(aux), auxSteps),
        std::make_unique<HidPartSweepDevice>(m_hid, m_transfer, mainSteps), int(auxSteps.size()));
  }

  // The device of the two stages: asked to, it opens its auxiliary
  // interface, which takes the package's second part in short reports and
  // restarts; then the device takes the first part as one image.
  std::unique_ptr<SweepDevice> PlugTwoStageDevice(const SweepPath& path) {
    AddDevice(path.nModel, {1, 2}, {2, 0});
    m_transfer->SetForm({true, true});
    m_transfer->ExpectParts({{0, m_part1}});
    auto auxDevice = m_bus.AddHidDevice(uint16_t(TwoStageAuxProductId(path.nModel)));
    auxDevice->Unplug();
    m_transfer->TakeCommand(0x0F, [aux = std::weak_ptr<sim::SimHidDevice>(auxDevice)](sim::SimHidDevice&) {
      if (auto d = aux.lock()) d->Plug();
    });
    m_transfer->TakeCommand(0x10);
    auto aux = sim::SimFirmwareTransfer::Attach(auxDevice);
    aux->TakeCommand(0x00);
    const std::string auxImage = testsupport::PatternBytes(130, 2);
    aux->ExpectParts({{0, auxImage}});
    testsupport::PackageBuilder b;
    b.Model(std::uint32_t(path.nModel)).AddPart(5, 9, m_part1).AddPart(5, 9, auxImage);
    m_package = b.Build().bytes;
    const auto [auxSteps, mainSteps] = SplitAuxSteps(path.steps);
    return std::make_unique<AuxThenMainSweepDevice>(
        std::make_unique<HidPartSweepDevice>(std::move(auxDevice), std::move(aux), auxSteps),
        std::make_unique<HidPartSweepDevice>(m_hid, m_transfer, mainSteps), int(auxSteps.size()));
  }

  // A headset of the voice-prompt language path: its auxiliary chip takes
  // the package's third record; its two parts go to the device, which is
  // then told its prompt language.
  std::unique_ptr<SweepDevice> PlugLanguageDevice(const SweepPath& path) {
    AddDevice(path.nModel, {1, 2}, {2, 0}, sim::SimFamily::ConfigWord);
    m_hid->SetHandler(HIDCMD_SET_PROMPT_LANGUAGE,
                      [](sim::SimHidDevice&, const std::vector<uint8_t>&) { return sim::SimAnswer::Status(0); });
    const std::string auxImage = testsupport::PatternBytes(300, 3);
    testsupport::PackageBuilder b;
    b.Model(std::uint32_t(path.nModel)).AddPart(0, 1, m_part1).AddPart(0, 2, m_part2).AddPart(7, 3, auxImage);
    m_package = b.Build().bytes;
    const auto [auxSteps, mainSteps] = SplitAuxSteps(path.steps);
    return std::make_unique<AuxThenMainSweepDevice>(
        std::make_unique<AuxChipSweepDevice>(m_bus, m_hid, auxImage, "", auxSteps),
        std::make_unique<HidPartSweepDevice>(m_hid, m_transfer, mainSteps), int(auxSteps.size()));
  }

  // A camera with a memory card at card firmware 1.0: the package's third
  // record is the card's (1.6), the fourth and fifth the auxiliary chip's
  // (bChip: a camera of the family, else a card-capable HID model, which asks
  // its card's state nStatePolls times).
  std::unique_ptr<SweepDevice> PlugCameraDevice(const SweepPath& path, bool bChip, int nStatePolls) {
    AddDevice(path.nModel, {1, 2}, {2, 0}, sim::SimFamily::ConfigWord);
    m_hid->State().configWordCount = 5;
    const CardFileSet* set = FindCardFileSet(path.nModel);
    auto card = sim::SimCameraCard::Attach(m_hid, m_bus.Drives(), m_fixture.Data().Path() / "card", set->szMarker,
                                           set->szCard, "1.0");
    const std::string cardPart = testsupport::PatternBytes(4000, 5);
    card->ExpectCardFile(cardPart, "1.6");
    const std::string aux1 = testsupport::PatternBytes(200, 3), aux2 = testsupport::PatternBytes(130, 4);
    testsupport::PackageBuilder b;
    b.Model(std::uint32_t(path.nModel)).AddPart(0, 1, m_part1).AddPart(2, 2, m_part2);
    b.AddPart({9, 3, cardPart, {1, 6, 0, 0, 0}});
    if (bChip) b.AddPart(7, 4, aux1).AddPart(7, 5, aux2);
    m_package = b.Build().bytes;
    const auto [cardSteps, otherSteps] = SplitAuxSteps(path.steps, "Card");
    auto cardDevice = std::make_unique<CameraCardSweepDevice>(m_hid, std::move(card), cardSteps, nStatePolls);
    if (!bChip) {
      return std::make_unique<AuxThenMainSweepDevice>(
          std::move(cardDevice), std::make_unique<HidPartSweepDevice>(m_hid, m_transfer, otherSteps),
          int(cardSteps.size()));
    }
    const auto [auxSteps, mainSteps] = SplitAuxSteps(otherSteps);
    return std::make_unique<AuxThenMainSweepDevice>(
        std::move(cardDevice),
        std::make_unique<AuxThenMainSweepDevice>(
            std::make_unique<AuxChipSweepDevice>(m_bus, m_hid, aux1, aux2, auxSteps),
            std::make_unique<HidPartSweepDevice>(m_hid, m_transfer, mainSteps), int(auxSteps.size())),
        int(cardSteps.size()));
  }

  // The two-chip headset with its own serial converter, the loader run for
  // real against its microcontroller's bootloader.
  std::unique_ptr<SweepDevice> PlugTwoChipDevice(const SweepPath& path) {
    auto headset = std::make_unique<sim::SimTwoChipHeadset>(m_bus, m_fixture.Data().Path() / "sysfs");
    const std::string bluetooth = testsupport::PatternBytes(3000, 2);
    headset->ExpectBluetooth(0x21, bluetooth, {2, 0, 0, 0});
    headset->AddOwnConverter();
    m_loaderLayers = std::make_unique<platform::ScopedLayers>(headset->WithLoader(platform::Current()));
    Dlg().m_dlgDeviceRecognition.SetBlueCorePath(
        std::make_unique<testsupport::DeviceChipPath>(headset->first, path.nModel));
    testsupport::PackageBuilder b;
    b.Model(std::uint32_t(path.nModel)).AddPart(0, 0x21, bluetooth);
    b.AddPart(1, 0x31, testsupport::IntelHexFile(testsupport::PatternBytes(1500, 3), 0x08000000));
    m_package = b.Build().bytes;
    PreparePage();
    Dlg().m_dlgFirmwareUpdate.SetFlashLoaderSettings({"stm32flash", 115200, "8n1"});  // a pseudo-terminal has no parity
    return std::make_unique<TwoChipSweepDevice>(std::move(headset), path.steps);
  }

  // A BlueCore headset identified through its persistent store, running 4.2;
  // the package is a DFU file made for it.
  std::unique_ptr<SweepDevice> PlugEngineDevice(const SweepPath& path) {
    auto headset = m_bus.AddBlueCoreDevice(uint16_t(path.nModel));
    headset->SetNewVersion(20, 0, 0, 0);
    m_package = DfuFileFor(path.nModel);
    PreparePage();
    return std::make_unique<EngineSweepDevice>(std::move(headset));
  }

  // The two devices of the two-device model, each running 4.2 and coming
  // back with 2.0; the package is a DFU file made for the model.
  std::unique_ptr<SweepDevice> PlugTwoDevices(const SweepPath& path) {
    auto first = m_bus.AddBlueCoreDevice(uint16_t(path.nModel));
    auto second = m_bus.AddBlueCoreDevice(uint16_t(path.nModel));
    for (const auto& device : {first, second}) device->SetNewVersion(20, 0, 0, 0);
    m_package = DfuFileFor(path.nModel);
    PreparePage();
    return std::make_unique<TwoDeviceSweepDevice>(std::move(first), std::move(second));
  }

  // The headset switched over HID, running 1.2 and coming back with 2.0; the
  // package is a DFU file made for it. Identified over HID as such a
  // headset is.
  std::unique_ptr<SweepDevice> PlugSwitchedDevice(const SweepPath& path) {
    auto headset = std::make_unique<sim::SimSwitchedHeadset>(m_bus, uint16_t(path.nModel));
    headset->SetNewVersion(2, 0);
    Dlg().m_dlgDeviceRecognition.SetBlueCorePath(
        std::make_unique<testsupport::DeviceChipPath>(headset->hid, path.nModel));
    m_package = DfuFileFor(path.nModel);
    PreparePage();
    return std::make_unique<SwitchedSweepDevice>(std::move(headset));
  }

 protected:
  // The update page as AddDevice leaves it: this test's server, its timers
  // run by the test, its waits taking no time.
  void PreparePage() {
    Dlg().m_strServerBase = m_server.BaseUrl();
    Dlg().m_dlgFirmwareUpdate.SetManualTimers(true);
    Dlg().m_dlgFirmwareUpdate.SetUpdateClock(&m_clock);
  }

  // The path's device on the bus, identified; the package on disk.
  void Start(const SweepPath& path) {
    m_device = path.plug(*this, path);
    m_fixture.RunStartTimer();
    ASSERT_NO_FATAL_FAILURE(Identify(path.nModel));
    m_packagePath = m_fixture.Data().File("package.img");
    testsupport::WriteFile(m_packagePath, m_package);
    m_chooser = std::make_unique<PackageChooser>(m_packagePath.string());
    Dlg().m_dlgFirmwareUpdate.SetFileChooser(m_chooser.get());
  }

  // NEXT on page 2: the device is identified and page 3 shown.
  void Identify(int nModel) {
    Dlg().m_nDeviceTarget = nModel;
    Dlg().GoToRecognitionPage(true, nullptr, 0);
    Dlg().OnBnClickedNext();
    ASSERT_EQ(Dlg().m_nPage, 3) << Status();
    ASSERT_TRUE(testsupport::RunFirmwareServerCheck(Dlg()));
  }

  // Browse chooses the package, UPDATE runs it to its end.
  void Update() {
    Dlg().m_dlgFirmwareUpdate.OnBnClickedBrowse();
    Dlg().OnBnClickedAction();
    ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg(), &m_bus.Dfu()));
    QCoreApplication::processEvents();
  }

  class PackageChooser final : public IFileChooser {
   public:
    explicit PackageChooser(std::string path) : m_path(std::move(path)) {}
    std::optional<std::string> ChoosePackage(QWidget*, const std::string&, const std::string&) override {
      return m_path;
    }
    std::optional<std::string> ChooseSaveFile(QWidget*, const std::string&, const std::string&,
                                              const std::string&) override {
      return std::nullopt;
    }

   private:
    std::string m_path;
  };

  std::unique_ptr<SweepDevice> m_device;
  // The two-chip headset's loader and sysfs tree, while its device lives.
  std::unique_ptr<platform::ScopedLayers> m_loaderLayers;
  std::unique_ptr<PackageChooser> m_chooser;
  std::filesystem::path m_packagePath;
  // Boxes a path shows at its end are confirmed.
  testsupport::MessageBoxWatcher m_boxes{[](CDialogMessageBox& box, int) { box.OnOK(); }};
};

std::unique_ptr<SweepDevice> PlugHidPart(FaultSweep& test, const SweepPath& path) {
  return test.PlugHidPartDevice(path);
}

std::unique_ptr<SweepDevice> PlugHidImage(FaultSweep& test, const SweepPath& path) {
  return test.PlugHidImageDevice(path);
}

std::unique_ptr<SweepDevice> PlugControl(FaultSweep& test, const SweepPath& path) {
  return test.PlugControlDevice(path);
}

std::unique_ptr<SweepDevice> PlugAuxThenParts(FaultSweep& test, const SweepPath& path) {
  return test.PlugAuxThenMainDevice(path, 2, 6, false);
}

std::unique_ptr<SweepDevice> PlugAuxThenImage(FaultSweep& test, const SweepPath& path) {
  return test.PlugAuxThenMainDevice(path, 1, 0, true);
}

std::unique_ptr<SweepDevice> PlugTwoStage(FaultSweep& test, const SweepPath& path) {
  return test.PlugTwoStageDevice(path);
}

std::unique_ptr<SweepDevice> PlugLanguage(FaultSweep& test, const SweepPath& path) {
  return test.PlugLanguageDevice(path);
}

std::unique_ptr<SweepDevice> PlugCamera(FaultSweep& test, const SweepPath& path) {
  return test.PlugCameraDevice(path, true, 1);
}

std::unique_ptr<SweepDevice> PlugHidCard(FaultSweep& test, const SweepPath& path) {
  return test.PlugCameraDevice(path, false, 30);
}

std::unique_ptr<SweepDevice> PlugTwoChip(FaultSweep& test, const SweepPath& path) {
  return test.PlugTwoChipDevice(path);
}

std::unique_ptr<SweepDevice> PlugEngine(FaultSweep& test, const SweepPath& path) {
  return test.PlugEngineDevice(path);
}

std::unique_ptr<SweepDevice> PlugPair(FaultSweep& test, const SweepPath& path) { return test.PlugTwoDevices(path); }

std::unique_ptr<SweepDevice> PlugSwitched(FaultSweep& test, const SweepPath& path) {
  return test.PlugSwitchedDevice(path);
}

// The update page's failure line: the heading and the reason, closed or
// followed by the step codes.
std::string UpdateFailed(const std::string& reason, const std::string& code = "") {
  return "Failed to update firmware. " + reason + (code.empty() ? "." : code);
}

// The failure line of a path's text once the device is off the bus: a
// failure to reach it (or to find it again) says that it was disconnected
// and what to do, its code kept; every other text stays (the card phase's
// own, which end "Try again.", too).
std::string WithTheDeviceGone(std::string text) {
  for (const std::string_view unreached : {". Cannot get status", ". Cannot get device"}) {
    const std::size_t at = text.find(unreached);
    if (at != std::string::npos && text.find("Try again") == std::string::npos) {
      text.replace(at, unreached.size(), ". The device was disconnected. Reconnect it and try again");
    }
  }
  return text;
}

// The failure line of a path's text where the device answers the begin of
// its firmware (or of an image or part) with a refusal: it is to be switched
// off and on, the code kept.
std::string WithTheBeginRefused(std::string text, const SweepStep& step, Fault fault) {
  const std::string_view unreached = ". Cannot get status";
  const std::size_t at = text.find(unreached);
  if (step.name.ends_with("Begin") && fault == Fault::kWrongAck && at != std::string::npos) {
    text.replace(at, unreached.size(),
                 ". The device refused to start receiving the firmware. Switch it off and on and try again");
  }
  return text;
}

// HidUpdateThread: a step code after each failure of the transfer.
std::string HidCheckedFailure(int nStep, Fault fault) {
  static const char* const kCodes[] = {"", "[9][1]", "[9][2]", "[9][7]", "[9][3]"};
  if (fault == Fault::kNeverBack) return UpdateFailed("Cannot get device", "[9][8]");
  const char* code = nStep == 1 && fault == Fault::kWriteRefused ? "[9][0]" : kCodes[nStep];
  return UpdateFailed("Cannot get status", code);
}

// The two other HID part transfers report no step codes.
std::string HidPlainFailure(int, Fault fault) {
  if (fault == Fault::kNeverBack) return UpdateFailed("Cannot get device", "[9][8]");
  return UpdateFailed("Cannot get status");
}

// HidUpdateThreadQb: the code of the step (HidImageSteps).
std::string HidImageFailure(int nStep, Fault fault) {
  static const char* const kCodes[] = {"[0][qb]", "[2][qb]", "[3][qb]", "[4][qb]", "[5][qb]", "[6][qb]"};
  const char* code = nStep == 1 && fault == Fault::kWriteRefused ? "[1][qb]" : kCodes[nStep];
  return UpdateFailed("Cannot get status", code);
}

// HidUpdateThreadAi: the code of the step (ControlSteps) and the image's
// part number.
std::string ControlFailure(int nStep, Fault fault) {
  static const char* const kCodes[] = {"[20][ai][1]", "[0][ai][1]", "[1][ai][1]", "[1][ai][1]_Verify All Fail",
                                       "[4][ai][1]",  "[5][ai][1]", "[6][ai][1]"};
  const std::string code = fault == Fault::kWrongCrc ? "[1][ai][1]_Write CRC Check Fail" : kCodes[nStep];
  return UpdateFailed("Cannot get status", code);
}

// The codes of the auxiliary image's steps (ControlImageSteps), tagged with
// its part's target.
std::string AuxImageCode(int nStep, Fault fault, const std::string& tag) {
  static const char* const kCodes[] = {"[0]", "[1]", "[1]", "[4]", "[5]", "[6]"};
  if (fault == Fault::kWrongCrc) return "[1]" + tag + "_Write CRC Check Fail";
  return kCodes[nStep] + tag + (nStep == 2 ? "_Verify All Fail" : "");
}

// HidUpdateThreadAi50: the auxiliary image (target 6), then the main parts'
// codes with the path's tag.
std::string AuxThenPartsFailure(int nStep, Fault fault) {
  static const char* const kCodes[] = {"[0][50]", "[2][50]", "[3][50]", "[4][50]", "[5][50]"};
  if (nStep < 6) return UpdateFailed("Cannot get status", AuxImageCode(nStep, fault, "[ai][6]"));
  const char* code = nStep == 7 && fault == Fault::kWriteRefused ? "[1][50]" : kCodes[nStep - 6];
  return UpdateFailed("Cannot get status", code);
}

// HidUpdateThreadAiQb: the auxiliary image (target 0), then the image.
std::string AuxThenImageFailure(int nStep, Fault fault) {
  if (nStep < 6) return UpdateFailed("Cannot get status", AuxImageCode(nStep, fault, "[ai][0]"));
  return HidImageFailure(nStep - 6, fault);
}

// HidUpdateThreadQm: the code of the step, the auxiliary stage's first.
std::string TwoStageFailure(int nStep, Fault fault) {
  static const char* const kCodes[] = {"[8]", "[10][1]", "[11]", "[12]", "[14]",
                                       "[0]", "[2]",     "[3]",  "[4]",  "[5]", "[13]"};
  std::string code = kCodes[nStep];
  if (fault == Fault::kWriteRefused && nStep == 1) code = "[9][1]";
  if (fault == Fault::kWriteRefused && nStep == 6) code = "[1]";
  return UpdateFailed("Cannot get status", code + "[qm]");
}

// The auxiliary chip's code of a step of AuxChipSteps and fault (tag after it).
std::string AuxChipCode(const std::string& step, Fault fault) {
  static const std::pair<std::string_view, std::string_view> kCodes[] = {
      {"AuxAttach", "[6]"},        {"AuxShows", "[7]"},  {"AuxBegin", "[8]"},      {"AuxChunk", "[10][2]"},
      {"AuxChunkCrc", "[10][3]"}, {"AuxImageCrc", "[10][3]"}, {"AuxEnd", "[11]"}, {"AuxFinish", "[12]"},
      {"AuxReattach", "[13]"},    {"AuxRestart", "[14]"}};
  if (step == "AuxChunk" && fault == Fault::kWriteRefused) return "[9][2]";
  for (const auto& [name, code] : kCodes) {
    if (step == name) return std::string(code);
  }
  return "?";
}

// The main parts' code of a step (Begin, Data, End, Finish, Restart) and fault.
std::string MainPartsCode(const std::string& step, Fault fault) {
  if (step == "Begin") return "[0]";
  if (step == "Data") return fault == Fault::kWriteRefused ? "[1]" : "[2]";
  if (step == "End") return "[3]";
  if (step == "Finish") return "[4]";
  return "[5]";
}

// HidUpdateThreadLanguage: the chip's codes, then the main parts', untagged.
std::string LanguageFailure(int nStep, Fault fault) {
  const std::string step = LanguageSteps()[size_t(nStep)].name;
  const std::string code = step.starts_with("Aux") ? AuxChipCode(step, fault) : MainPartsCode(step, fault);
  return UpdateFailed("Cannot get status", code);
}

using CardCodes = std::pair<std::string_view, std::string_view>[6];

// The card phase's text of a step of CardSteps with the sequence's codes;
// empty for another step.
std::string CardFailure(const std::string& step, const CardCodes& codes) {
  if (step == "CardFound") return "Failed to update firmware. Check your SD Card.";
  for (const auto& [name, code] : codes) {
    if (step != name) continue;
    // "Camera firmware update failed" would say the heading again.
    const char* reason = step == "CardInstall" ? "" : ". Cannot get status";
    return "Failed to update firmware" + std::string(reason) + " " + std::string(code) + ". Try again.";
  }
  return "";
}

// HidCardUpdateThread: the card phase's texts (the state polled), then the
// part transfer's, which carry no code.
std::string HidCardFailure(int nStep, Fault fault) {
  static const CardCodes kCodes = {{"CardOpen", "[1][0]"},   {"CardState", "[4][1]"},   {"CardClose", "[0][0]"},
                                   {"CardReopen", "[3][3]"}, {"CardInstall", "[2][3]"}, {"CardFinalClose", "[3][4]"}};
  const std::string text = CardFailure(HidCardSteps()[size_t(nStep)].name, kCodes);
  return text.empty() ? HidPlainFailure(nStep, fault) : text;
}

// CameraUpdateThread: the card phase's texts, then the chip's codes (of its
// second image [15]) and the main parts', tagged [50].
std::string CameraFailure(int nStep, Fault fault) {
  static const CardCodes kCodes = {{"CardOpen", "[50][C][0]"},  {"CardState", "[50][C][1]"},
                                   {"CardClose", "[50][c][8]"}, {"CardReopen", "[50][c][9]"},
                                   {"CardInstall", "[50][c][12]"}, {"CardFinalClose", "[50][c][11]"}};
  const std::string step = CameraSteps()[size_t(nStep)].name;
  if (std::string text = CardFailure(step, kCodes); !text.empty()) return text;
  const std::string code = step.starts_with("Aux2")  ? "[15]"
                           : step.starts_with("Aux") ? AuxChipCode(step, fault)
                                                     : MainPartsCode(step, fault);
  return UpdateFailed("Cannot get status", code + "[50]");
}

// TwoChipUpdateThread: the code of the step.
std::string TwoChipFailure(int nStep, Fault fault) {
  static const char* const kCodes[] = {"[21]", "[25]", "[29]", "[31]", "[32]", "[33]", "[35]", "[34]"};
  const char* code = nStep == 3 && fault == Fault::kWriteRefused ? "[30]" : kCodes[nStep];
  return UpdateFailed("Cannot get status", code);
}

// The engine route: the code of the activity that failed; an activity that
// could not be started has none, except the reconfigure.
std::string EngineFailure(int nStep, Fault fault) {
  static const char* const kCodes[] = {"[8][4]", "[8][5]", "[8][6]"};
  if (fault == Fault::kNeverBack) return UpdateFailed("Cannot get device", "[9][8]");
  if (fault == Fault::kNotStarted) {
    // "Cannot update firmware" would say the heading again.
    return nStep == 0 ? UpdateFailed("Cannot get device", "[8][3]") : "Failed to update firmware.";
  }
  return std::string("Failed to update firmware") + kCodes[nStep];
}

// The engine route after the HID switch: a headset that did not switch is
// not the recognised device, at once; one that never shows up in
// firmware-management mode is given up at the end of the engine's wait for
// it. Then the engine's codes, the takeover's as the reconfigure's.
std::string SwitchedFailure(int nStep, Fault fault) {
  if (nStep == 0 && fault == Fault::kNeverBack) return UpdateFailed("Cannot get device", "[8][0]");
  if (nStep == 0) return UpdateFailed("Not the recognized device", "[9][2]");
  if (nStep == 1 && fault == Fault::kNotStarted) return UpdateFailed("Cannot get device", "[8][1]");
  return EngineFailure(nStep - 1, fault);
}

bool SwitchNotSeen(int nStep, Fault fault) { return nStep == 0 && fault != Fault::kNeverBack; }

// The two-device model: the engine's codes on the first device; on the
// second the same, but a second engine that cannot be started has none.
std::string TwoDeviceFailure(int nStep, Fault fault) {
  const int nEngineSteps = int(EngineSteps().size());
  if (nStep == nEngineSteps && fault == Fault::kNotStarted) return UpdateFailed("Cannot get device");
  return EngineFailure(nStep % nEngineSteps, fault);
}

// The transfer paths under the sweep, one per form of transfer: add a row
// for each new one.
const SweepPath kPaths[] = {
    {"HidChecked", 0x6010, HidPartSteps(true), HidCheckedFailure, PlugHidPart},
    {"DualHid", 0x4310, HidPartSteps(false), HidPlainFailure, PlugHidPart},
    {"HidRevision", 0x4210, HidPartSteps(false), HidPlainFailure, PlugHidPart},
    {"SingleImage", 0x3340, HidImageSteps(), HidImageFailure, PlugHidImage},
    {"ControlReports", 0x6811, ControlSteps(), ControlFailure, PlugControl},
    {"AuxThenParts", 0x3210, AuxThenMainSteps(HidPartSteps(false)), AuxThenPartsFailure, PlugAuxThenParts},
    {"AuxThenImage", 0x5552, AuxThenMainSteps(HidImageSteps()), AuxThenImageFailure, PlugAuxThenImage},
    {"TwoStage", 0x6510, TwoStageSteps(), TwoStageFailure, PlugTwoStage},
    {"Engine", 0x4D10, EngineSteps(), EngineFailure, PlugEngine},
    {"TwoDevices", 0x5310, TwoDeviceSteps(), TwoDeviceFailure, PlugPair},
    {"HidSwitch", 0x6020, SwitchedSteps(), SwitchedFailure, PlugSwitched, SwitchNotSeen},
    {"Language", 0x3116, LanguageSteps(), LanguageFailure, PlugLanguage},
    {"Camera", 0x3232, CameraSteps(), CameraFailure, PlugCamera},
    {"HidCard", 0x5510, HidCardSteps(), HidCardFailure, PlugHidCard},
    {"TwoChip", 0x5345, TwoChipSteps(), TwoChipFailure, PlugTwoChip},
};

struct SweepCase {
  const SweepPath* path;
  int nStep;
  Fault fault;
};

void PrintTo(const SweepCase& c, std::ostream* os) {
  *os << c.path->name << " " << c.path->steps[size_t(c.nStep)].name << " " << FaultName(c.fault);
}

// Whether the unit is off the bus when the update ends: it left at the
// step or never came back, and nothing else of it stays (an auxiliary
// interface or chip, or the card, going is not the unit going; nor is one
// of the two interfaces of the two-chip model). The two-device model is
// on the bus only with both its devices.
bool UnitLeavesTheBus(const SweepCase& c) {
  const std::string_view step = c.path->steps[size_t(c.nStep)].name;
  const std::string_view path = c.path->name;
  return (c.fault == Fault::kDisconnect || c.fault == Fault::kNeverBack) && !step.starts_with("Aux") &&
         !step.starts_with("Card") && path != "TwoChip";
}

std::vector<SweepCase> AllCases() {
  std::vector<SweepCase> cases;
  for (const SweepPath& path : kPaths) {
    for (size_t nStep = 0; nStep < path.steps.size(); ++nStep) {
      for (Fault fault : path.steps[nStep].faults) cases.push_back({&path, int(nStep), fault});
    }
  }
  return cases;
}

class FaultSweepCase : public FaultSweep, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(FaultSweepCase, EndsAsAFailureAndTheNextUpdateSucceeds) {
  const SweepCase& c = GetParam();
  const SweepPath& path = *c.path;
  const SweepStep& step = path.steps[size_t(c.nStep)];
  ASSERT_NO_FATAL_FAILURE(Start(path));
  const std::filesystem::path archive = m_fixture.Data().File(GetModelName(path.nModel, 1) + ".ovmgrarch");
  const std::string before = testsupport::ReadFile(archive);
  std::optional<std::string> archived;
  m_device->OnTransferStart([&] { archived = testsupport::ReadFile(archive); });
  m_device->Inject(c.nStep, c.fault);

  ASSERT_NO_FATAL_FAILURE(Update());
  const bool bGone = UnitLeavesTheBus(c);
  const std::string text = WithTheBeginRefused(path.failureText(c.nStep, c.fault), step, c.fault);
  EXPECT_EQ(Status(), bGone ? WithTheDeviceGone(text) : text);
  EXPECT_EQ(Dlg().m_bStatusOk, 0);
  CDialogFirmwareUpdate& page = Dlg().m_dlgFirmwareUpdate;
  // The window is idle again, and nothing waits for the device.
  const bool bNotTheDevice = path.notTheDevice != nullptr && path.notTheDevice(c.nStep, c.fault);
  EXPECT_EQ(Dlg().m_bBusy, 0);
  EXPECT_EQ(Dlg().m_nPage, bNotTheDevice ? 1 : 3);
  EXPECT_FALSE(page.IsWorkerRunning());
  EXPECT_FALSE(page.IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR));
  EXPECT_FALSE(page.IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE));
  if (bNotTheDevice) {
    ASSERT_FALSE(m_boxes.Texts().empty());
    EXPECT_EQ(m_boxes.Texts().back(), GetStrDeviceNotSame(0));
  } else {
    // A device gone is forgotten: no UPDATE until it is identified again.
    EXPECT_EQ(Dlg().m_bRecognized, bGone ? 0 : 1);
    EXPECT_EQ(Dlg().m_btnAction->isEnabled(), !bGone);
  }
  if (step.bBeforeTransfer) {
    // Nothing began: the archive is as it was.
    EXPECT_FALSE(archived) << "the transfer began";
    EXPECT_EQ(testsupport::ReadFile(archive), before);
  } else {
    // The archive the update wrote before its transfer is still there, whole.
    ASSERT_TRUE(archived && !archived->empty()) << "no archive before the transfer";
    EXPECT_EQ(testsupport::ReadFile(archive), *archived);
    EXPECT_TRUE(LoadSettingsArchive(archive, path.nModel, [](int n) { return GetModelName(n, 1); }).Accepted());
  }

  // The user gets the device working and updates again.
  m_device->Recover();
  if (Dlg().m_nPage != 3 || !Dlg().m_bRecognized ||
      m_device->Firmware() != std::make_pair(Dlg().m_deviceProfile.m_nVersionMajor,
                                             Dlg().m_deviceProfile.m_nVersionMinor)) {
    ASSERT_NO_FATAL_FAILURE(Identify(path.nModel));
  }
  ASSERT_NO_FATAL_FAILURE(Update());
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(Dlg().m_bStatusOk, 1);
  // Identified again, the page reads the server's index once more.
  if (page.IsTimerSet(CDialogFirmwareUpdate::IDT_FW_SERVERCHECK)) {
    ASSERT_TRUE(testsupport::RunFirmwareServerCheck(Dlg()));
  }
  EXPECT_EQ(Dlg().m_bBusy, 0);
  EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMajor, 2);
  EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMinor, 0);
  EXPECT_EQ(m_device->Firmware(), std::make_pair(2, 0)) << "the device runs the new firmware";
}

INSTANTIATE_TEST_SUITE_P(Paths, FaultSweepCase, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<SweepCase>& info) {
                           const SweepCase& c = info.param;
                           return std::string(c.path->name) + "_" + c.path->steps[size_t(c.nStep)].name + "_" +
                                  FaultName(c.fault);
                         });

}  // namespace
