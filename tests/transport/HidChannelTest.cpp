// The HID report channel against simulated devices: every exchange, busy
// replies up to the bound, chunked control replies and injected faults.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/Platform.h"
#include "support/sim/SimHid.h"
#include "transport/ChannelRequests.h"
#include "transport/HidChannel.h"
#include "transport/HidDiscovery.h"

namespace {

using sim::SimFamily;
using sim::SimFault;
using sim::SimFaultKind;

// One simulated device, installed and opened.
class ChannelTest : public ::testing::Test {
 protected:
  HidHandle Open(uint16_t productId, SimFamily family) {
    m_device = m_bus.AddHidDevice(productId, family);
    HidHandle handle = OpenHidDevice(productId);
    EXPECT_TRUE(handle);
    return handle;
  }

  sim::SimBus m_bus;
  platform::ScopedLayers m_layers{m_bus.Layers()};
  std::shared_ptr<sim::SimHidDevice> m_device;
};

TEST_F(ChannelTest, VersionQueryWritesTheWholeRequestAndReadsTheAnswer) {
  HidHandle handle = Open(0x3310, SimFamily::ConfigWord);
  m_device->State().version = {4, 3, 2, 1, 9, 7, 5, 6};
  CHidReply reply;
  ASSERT_TRUE(ExchangeHidReport(handle, MakeRequest(HIDCMD_GET_VERSION), reply));

  const auto requests = m_device->Requests();
  ASSERT_EQ(requests.size(), 1u);
  ASSERT_EQ(requests[0].size(), 1023u);
  EXPECT_EQ(requests[0][0], 1);
  EXPECT_EQ(requests[0][1], HIDCMD_GET_VERSION);
  const uint8_t expected[] = {4, 3, 2, 1, 9, 7, 5, 6};
  EXPECT_EQ(std::memcmp(reply.Data() + 3, expected, 8), 0);
}

TEST_F(ChannelTest, WordsTravelBigEndianAndSwapToHostOrder) {
  HidHandle handle = Open(0x3310, SimFamily::ConfigWord);

  // Write four configuration words: host order in the buffer, swapped once.
  CHidRequest set = MakeRequest(HIDCMD_SET_PARAM, HIDPARAM_CONFIG, 4);
  const uint16_t words[] = {0x1C21, 0x0583, 0x1234, 0xABCD};
  for (int k = 0; k < 4; ++k) set.SetWord(k, words[k]);
  SwapRequestWords(set);
  CHidReply reply;
  ASSERT_TRUE(ExchangeHidReport(handle, set, reply));
  EXPECT_EQ(m_device->Requests()[0][4], 0x1C);  // high byte first on the wire
  EXPECT_EQ(m_device->Requests()[0][5], 0x21);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(m_device->State().config[k], words[k]);

  // Read them back.
  ASSERT_TRUE(ExchangeHidReport(handle, MakeRequest(HIDCMD_GET_PARAM, HIDPARAM_CONFIG, 4), reply));
  EXPECT_EQ(reply[3], HIDPARAM_CONFIG);
  ASSERT_EQ(reply.WordCount(), 4);
  SwapReplyWords(reply);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(reply.Word(k), words[k]);
}

TEST_F(ChannelTest, CommitRequestCarriesTheWordsInHostOrder) {
  // The commit goes out in the buffer of the write, its words swapped back.
  HidHandle handle = Open(0x3340, SimFamily::FeatureWord);
  CHidRequest request = MakeRequest(HIDCMD_SET_PARAM, HIDPARAM_FEATURES, 2);
  request.SetWord(0, 0x0401);
  request.SetWord(1, 0x0020);
  SwapRequestWords(request);
  CHidReply reply;
  ASSERT_TRUE(ExchangeHidReport(handle, request, reply));
  SwapRequestWords(request);
  request[1] = HIDCMD_COMMIT_PARAM;
  ASSERT_TRUE(ExchangeHidReport(handle, request, reply));
  EXPECT_EQ(request.RequestWord(0), 0x0401);
  EXPECT_EQ(m_device->Requests()[1][4], 0x01);  // low byte first
  EXPECT_EQ(m_device->State().featureWord, 0x0401);
}

TEST_F(ChannelTest, BusyRepliesAreReadAgainUpToTheBound) {
  struct Case {
    int busy;
    bool ok;
  };
  const Case cases[] = {
      {0, true},
      {2, true},  // three reads in all
      {kHidMaxBusyReplies, true},
      {kHidMaxBusyReplies + 1, false},
      {-1, false},  // busy for ever
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.busy);
    sim::SimBus bus;
    platform::ScopedLayers layers(bus.Layers());
    auto device = bus.AddHidDevice(0x3330);
    device->SetBusyReplies(c.busy);
    HidHandle handle = OpenHidDevice(0x3330);
    CHidReply reply;
    HidResult result = ExchangeHidReport(handle, MakeRequest(HIDCMD_GET_VERSION), reply);
    EXPECT_EQ(result.Ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(device->RepliesRead(), c.busy + 1);
    } else {
      EXPECT_EQ(result.Error(), HidError::BusyTimeout);
      EXPECT_FALSE(result.Answered());
      EXPECT_EQ(device->RepliesRead(), kHidMaxBusyReplies + 1);
    }
  }
}

TEST_F(ChannelTest, DataChunkIsWrittenThenAcknowledgedThroughBusy) {
  HidHandle handle = Open(0x5410, SimFamily::Standard);
  m_device->SetHandler(HIDCMD_PART_DATA, [](sim::SimHidDevice&, const std::vector<uint8_t>&) {
    return sim::SimAnswer::Status(0);
  });
  m_device->SetBusyReplies(3);
  CHidRequest chunk = MakeRequest(HIDCMD_PART_DATA);
  chunk[2] = 0x03;  // 1019 bytes, high byte first
  chunk[3] = 0xFB;
  ASSERT_TRUE(WriteHidReport(handle, chunk));
  ASSERT_TRUE(ReadHidAck(handle));
  EXPECT_EQ(m_device->RepliesRead(), 4);

  // An acknowledgement that never comes times out.
  m_device->InjectFault({SimFaultKind::NoReply});
  ASSERT_TRUE(WriteHidReport(handle, chunk));
  HidResult ack = ReadHidAck(handle);
  EXPECT_EQ(ack.Error(), HidError::NoReply);
  EXPECT_FALSE(ack.Answered());
}

TEST_F(ChannelTest, ShortPairUses65ByteReportsBothWays) {
  HidHandle handle = Open(0x6511, SimFamily::Short);
  m_device->State().hardwareRevision = 27;
  CHidShortReport request;
  request.SetCommand(HIDCMD_GET_PARAM);
  request[2] = HIDPARAM_HW_REVISION;
  request[3] = 1;
  CHidShortReport reply;
  ASSERT_TRUE(ExchangeShortHidReport(handle, request, reply));
  EXPECT_EQ(m_device->Requests()[0].size(), 65u);
  SwapReplyWords(reply);
  EXPECT_EQ(reply.Word(0), 27);

  m_device->SetBusyReplies(2);
  ASSERT_TRUE(WriteShortHidReport(handle, request));
  EXPECT_TRUE(ReadShortHidAck(handle));
}

// Every failure says whether a reply reached us: a refusal or a malformed
// reply is the device's answer, a time-out or a failed transfer is none.
TEST_F(ChannelTest, StandardFaults) {
  struct Case {
    const char* name;
    std::function<void(sim::SimHidDevice&)> fault;
    HidError error;
    uint8_t status;  // reply byte 2 afterwards
    bool answered;
  };
  auto inject = [](SimFault fault) { return [fault](sim::SimHidDevice& d) { d.InjectFault(fault); }; };
  const Case cases[] = {
      {"write fails", inject({SimFaultKind::WriteFails}), HidError::WriteFailed, 0xFF, false},
      {"read fails", inject({SimFaultKind::ReadFails}), HidError::ReadFailed, 0xFF, false},
      {"link fails", [](sim::SimHidDevice& d) { d.LinkErrorAfter(0); }, HidError::WriteFailed, 0xFF, false},
      {"no reply", inject({SimFaultKind::NoReply}), HidError::NoReply, 0xFF, false},
      {"busy for ever", [](sim::SimHidDevice& d) { d.SetBusyReplies(-1); }, HidError::BusyTimeout,
       HID_STATUS_BUSY, false},
      {"unplugged", [](sim::SimHidDevice& d) { d.DisconnectAfter(0); }, HidError::Disconnected, 0xFF, false},
      {"failure status", inject({SimFaultKind::WrongStatus, 5}), HidError::DeviceFailed, 5, true},
      {"reply without status", inject({SimFaultKind::ShortReply, 2}), HidError::ShortReply, 0xFF, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimBus bus;
    platform::ScopedLayers layers(bus.Layers());
    auto device = bus.AddHidDevice(0x3310);
    HidHandle handle = OpenHidDevice(0x3310);
    c.fault(*device);
    CHidReply reply;
    HidResult result = ExchangeHidReport(handle, MakeRequest(HIDCMD_GET_VERSION), reply);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.Error(), c.error);
    EXPECT_EQ(result.Answered(), c.answered);
    EXPECT_EQ(reply[2], c.status);
    if (c.error == HidError::DeviceFailed) {
      EXPECT_EQ(result.Status(), c.status);
    }
    if (c.error == HidError::WriteFailed) {
      EXPECT_EQ(device->RepliesRead(), 0);
    }
  }
}

TEST_F(ChannelTest, NoReplyWaitsOnlyTheReplyTimeOut) {
  HidHandle handle = Open(0x3310, SimFamily::ConfigWord);
  m_device->InjectFault({SimFaultKind::NoReply});
  CHidReply reply;
  EXPECT_EQ(ExchangeHidReport(handle, MakeRequest(HIDCMD_GET_VERSION), reply).Error(), HidError::NoReply);
  EXPECT_EQ(m_device->ElapsedMs(), kHidReplyTimeoutMs);
}

// A reply that comes after the host stopped waiting is never taken for the
// next request's own: one already waiting when the next request goes out is
// read off first; a parameter's reply that comes during the next wait is
// known by its echo and passed over.
TEST_F(ChannelTest, AReplyComeLateIsNotTheNextRequestsOwn) {
  HidHandle handle = Open(0x3310, SimFamily::ConfigWord);
  m_device->State().version = {4, 2, 0, 0, 0, 0, 0, 0};
  m_device->State().address = {0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5};
  m_device->State().params = {{0x04, {0x1111}}, {0x14, {0x2222}}};
  CHidReply reply;

  m_device->InjectFault({SimFaultKind::LateReply, kHidReplyTimeoutMs + 20});
  EXPECT_EQ(ExchangeHidReport(handle, MakeRequest(HIDCMD_GET_VERSION), reply).Error(), HidError::NoReply);
  handle->Pause(50);  // the version's reply arrives meanwhile
  ASSERT_TRUE(ExchangeHidReport(handle, MakeRequest(HIDCMD_GET_ADDRESS), reply));
  EXPECT_EQ(reply[3], 0xA0) << "the address's own reply, not the version's";

  m_device->InjectFault({SimFaultKind::LateReply, kHidReplyTimeoutMs + 20});
  EXPECT_EQ(ExchangeHidReport(handle, MakeRequest(HIDCMD_GET_PARAM, 0x04), reply).Error(), HidError::NoReply);
  ASSERT_TRUE(ExchangeHidReport(handle, MakeRequest(HIDCMD_GET_PARAM, 0x14), reply));
  EXPECT_EQ(reply[3], 0x14);
  SwapReplyWords(reply);
  EXPECT_EQ(reply.Word(0), 0x2222);

  m_device->SetHandler(HIDCMD_GET_PARAM, [](sim::SimHidDevice&, const std::vector<uint8_t>&) {
    sim::SimAnswer answer;
    answer.body = {0x04, 1, 0x11, 0x11};
    return answer;
  });
  EXPECT_EQ(ExchangeHidReport(handle, MakeRequest(HIDCMD_GET_PARAM, 0x14), reply).Error(), HidError::NoReply)
      << "another parameter's reply is no answer to this one";
}

// Whatever an exchange passes over - other parameters' replies, busy
// replies between them - it does within its one deadline: the reply wait
// from the request (started again by each busy reply) and one busy limit
// for the whole exchange. With no reply of its own by then it is a request
// with no answer, and never hands back another parameter's value.
TEST_F(ChannelTest, WhatAnExchangePassesOverStaysWithinItsDeadline) {
  constexpr uint8_t kParam = 0x14;
  constexpr uint16_t kOwnWord = 0x2222;
  const auto otherParameterOnly = [](sim::SimHidDevice& d) {
    d.SetHandler(HIDCMD_GET_PARAM, [](sim::SimHidDevice&, const std::vector<uint8_t>&) {
      sim::SimAnswer answer;
      answer.body = {0x04, 1, 0x11, 0x11};
      return answer;
    });
  };
  const auto fault = [](SimFault f) { return [f](sim::SimHidDevice& d) { d.InjectFault(f); }; };
  struct Case {
    const char* what;
    std::function<void(sim::SimHidDevice&)> setUp;
    HidError error;
    long long maxElapsedMs;  // the device's clock at the end, at most
    int maxReads;            // reports read, at most (0: no bound checked)
  };
  const Case cases[] = {
      // Another parameter's reply 6 s after the request leaves 4 s of the
      // wait, not 10 s more.
      {"another parameter's reply only, late",
       [&](sim::SimHidDevice& d) {
         otherParameterOnly(d);
         d.InjectFault({SimFaultKind::LateReply, 6000});
       },
       HidError::NoReply, kHidReplyTimeoutMs, 0},
      {"more than 8 replies of other parameters, then its own", fault({SimFaultKind::OtherParameter, 20}),
       HidError::None, 0, 21},
      {"the same between busy replies", [](sim::SimHidDevice& d) {
         d.SetBusyReplies(3);
         d.InjectFault({SimFaultKind::OtherParameter, 12});
       },
       HidError::None, 0, 13 * 4},
      {"other parameters' replies without end", fault({SimFaultKind::OtherParameter, -1}), HidError::NoReply,
       kHidReplyTimeoutMs, kHidMaxPassedReplies + 1},
      // 59,999 busy replies before each: one busy limit for all of them.
      {"busy replies, then another parameter's, without end",
       [](sim::SimHidDevice& d) {
         d.SetBusyReplies(kHidMaxBusyReplies - 1);
         d.InjectFault({SimFaultKind::OtherParameter, -1});
       },
       HidError::BusyTimeout, kHidBusyLimitMs, kHidMaxBusyReplies + 2},
      // Each report takes 8 ms on the link: the busy limit's time ends it.
      {"the same on a slow link",
       [](sim::SimHidDevice& d) {
         d.SetLinkModel(64, 4);
         d.SetBusyReplies(999);
         d.InjectFault({SimFaultKind::OtherParameter, -1});
       },
       HidError::BusyTimeout, kHidBusyLimitMs + 64 + 8, kHidBusyLimitMs / 8 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimBus bus;
    platform::ScopedLayers layers(bus.Layers());
    auto device = bus.AddHidDevice(0x3310);
    device->State().params = {{0x04, {0x1111}}, {kParam, {kOwnWord}}};
    HidHandle handle = OpenHidDevice(0x3310);
    c.setUp(*device);
    CHidReply reply;
    const HidResult result = ExchangeHidReport(handle, MakeRequest(HIDCMD_GET_PARAM, kParam), reply);
    EXPECT_EQ(result.Error(), c.error);
    EXPECT_EQ(result.Answered(), c.error == HidError::None);
    if (c.maxElapsedMs > 0) {
      EXPECT_LE(device->ElapsedMs(), c.maxElapsedMs);
    }
    if (c.maxReads > 0) {
      EXPECT_LE(device->RepliesRead(), c.maxReads);
    }
    if (result) {
      EXPECT_EQ(reply[3], kParam);
      SwapReplyWords(reply);
      EXPECT_EQ(reply.Word(0), kOwnWord);
    } else {
      EXPECT_NE(reply[2], HID_STATUS_OK) << "no other parameter's reply stands in the buffer as a good one";
      EXPECT_NE(reply[3], 0x04);
      EXPECT_NE(reply[3], kParam + 1);
    }
  }
}

TEST_F(ChannelTest, ShortReplyLeavesNothingOfTheEarlierReply) {
  HidHandle handle = Open(0x3310, SimFamily::ConfigWord);
  CHidReply reply;
  std::memset(reply.Data(), 0xAA, CHidReply::kSize);
  m_device->InjectFault({SimFaultKind::ShortReply, 9});  // status, id, count and two words
  ASSERT_TRUE(ExchangeHidReport(handle, MakeRequest(HIDCMD_GET_PARAM, HIDPARAM_CONFIG, 4), reply));
  EXPECT_EQ(reply.WordCount(), 4);
  for (size_t i = 9; i < CHidReply::kSize; ++i) EXPECT_EQ(reply[i], 0) << i;
}

TEST_F(ChannelTest, WordCountIsNotTrustedPastTheReply) {
  HidHandle handle = Open(0x3310, SimFamily::ConfigWord);
  m_device->State().config[0] = 0x1C21;
  m_device->InjectFault({SimFaultKind::CountOverflow, 200});
  struct {
    CHidReply reply;
    uint8_t guard[8];
  } buffer;
  std::memset(buffer.guard, 0x5A, sizeof buffer.guard);
  ASSERT_TRUE(ExchangeHidReport(handle, MakeRequest(HIDCMD_GET_PARAM, HIDPARAM_CONFIG, 4), buffer.reply));
  EXPECT_EQ(buffer.reply[4], 200);
  EXPECT_EQ(buffer.reply.WordCount(), CHidReply::kMaxWords);
  SwapReplyWords(buffer.reply);
  for (uint8_t b : buffer.guard) EXPECT_EQ(b, 0x5A);
  EXPECT_EQ(buffer.reply.Word(0), 0x1C21);
}

TEST_F(ChannelTest, DeviceUnpluggedMidwayFailsAsDisconnected) {
  HidHandle handle = Open(0x3310, SimFamily::ConfigWord);
  m_device->DisconnectAfter(1);
  CHidReply reply;
  ASSERT_TRUE(ExchangeHidReport(handle, MakeRequest(HIDCMD_GET_VERSION), reply));
  EXPECT_EQ(ExchangeHidReport(handle, MakeRequest(HIDCMD_GET_VERSION), reply).Error(), HidError::Disconnected);
  EXPECT_EQ(ReadHidAck(handle).Error(), HidError::Disconnected);
  EXPECT_FALSE(OpenHidDevice(0x3310));

  // Plugged in again, the old handle stays dead and a new one works.
  m_device->Plug();
  EXPECT_EQ(ExchangeHidReport(handle, MakeRequest(HIDCMD_GET_VERSION), reply).Error(), HidError::Disconnected);
  EXPECT_TRUE(ExchangeHidReport(OpenHidDevice(0x3310), MakeRequest(HIDCMD_GET_VERSION), reply));
}

TEST_F(ChannelTest, EmptyHandleFailsWithoutDevice) {
  HidHandle none;
  CHidReply reply;
  CHidShortReport shortReply;
  CHidControlReport control, controlReply;
  control.SetCommand(HIDCMD_GET_VERSION);
  EXPECT_EQ(ExchangeHidReport(none, MakeRequest(HIDCMD_GET_VERSION), reply).Error(), HidError::NoDevice);
  EXPECT_EQ(reply[2], 0xFF);
  EXPECT_EQ(WriteHidReport(none, MakeRequest(HIDCMD_PART_END)).Error(), HidError::NoDevice);
  EXPECT_EQ(ReadHidAck(none).Error(), HidError::NoDevice);
  EXPECT_EQ(ExchangeShortHidReport(none, CHidShortReport(), shortReply).Error(), HidError::NoDevice);
  EXPECT_EQ(ExchangeHidControlReport(none, control, controlReply).Error(), HidError::NoDevice);
}

// --- control pair ---

class ControlTest : public ChannelTest {
 protected:
  void SetUp() override { m_handle = Open(0x6811, SimFamily::Control); }

  HidResult Send(uint8_t command, uint8_t param = 0) {
    m_request.Clear();
    m_request.SetCommand(command, param);
    return ExchangeHidControlReport(m_handle, m_request, m_reply);
  }

  HidHandle m_handle;
  CHidControlReport m_request;
  CHidControlReport m_reply;
};

TEST_F(ControlTest, VersionReplyInChunksOfFourAndThree) {
  m_device->State().version = {2, 5, 1, 3, 0x11, 0, 0, 0};
  m_device->SetControlChunkSize(4);
  m_request[1] = 0x33;  // whatever the caller left there
  ASSERT_TRUE(Send(HIDCMD_GET_VERSION, HIDCTL_VERSION_FIRMWARE));

  const auto requests = m_device->Requests();
  ASSERT_EQ(requests.size(), 1u);
  ASSERT_EQ(requests[0].size(), 62u);
  EXPECT_EQ(requests[0][0], 1);
  EXPECT_EQ(requests[0][1], 60);
  EXPECT_EQ(requests[0][2], HIDCMD_GET_VERSION);

  const uint8_t expected[] = {2, 7, HIDCMD_GET_VERSION, 0, 2, 5, 1, 3, 0x11};
  EXPECT_EQ(std::memcmp(m_reply.Data(), expected, sizeof expected), 0);
  for (size_t i = sizeof expected; i < 62; ++i) EXPECT_EQ(m_reply[i], 0) << i;
}

TEST_F(ControlTest, AnyChunkSizeAssemblesTheSameReply) {
  m_device->State().name = "Lomb Rider ÄÖ";
  CHidControlReport whole;
  for (int chunk : {60, 31, 7, 1}) {
    SCOPED_TRACE(chunk);
    m_device->SetControlChunkSize(chunk);
    ASSERT_TRUE(Send(HIDCMD_GET_PARAM, HIDCTL_PARAM_NAME));
    EXPECT_EQ(m_reply[1], 60);
    if (chunk == 60) whole = m_reply;
    EXPECT_EQ(std::memcmp(m_reply.Data(), whole.Data(), 62), 0);
  }
  EXPECT_STREQ(reinterpret_cast<const char*>(m_reply.Data() + 4), "Lomb Rider ÄÖ");
}

TEST_F(ControlTest, RepliesThatComeLateArePolledAboutEveryMillisecond) {
  m_device->SetControlDelayPolls(250);
  ASSERT_TRUE(Send(HIDCMD_GET_ADDRESS));
  EXPECT_EQ(m_device->ElapsedMs(), 251);  // one wait after sending, one after each empty poll
}

TEST_F(ControlTest, CommandOutsideTheTableSendsNothing) {
  HidResult result = Send(0x20);
  EXPECT_EQ(result.Error(), HidError::UnknownCommand);
  EXPECT_TRUE(m_device->Requests().empty());
}

TEST_F(ControlTest, SettingsWriteAndReadBack) {
  m_request.Clear();
  m_request.SetCommand(HIDCMD_SET_PARAM, HIDCTL_PARAM_CONFIG);
  m_request.SetPayloadWord(0, 0x0003);
  m_request.SetPayloadWord(1, 0x2200);
  m_request.SetPayloadWord(2, 0x0107);
  ASSERT_TRUE(ExchangeHidControlReport(m_handle, m_request, m_reply));
  EXPECT_EQ(m_reply[1], 2);  // echo and status only
  EXPECT_EQ(m_device->Requests()[0][5], 0x00);
  EXPECT_EQ(m_device->Requests()[0][6], 0x00);  // low byte of 0x2200 first
  EXPECT_EQ(m_device->Requests()[0][7], 0x22);

  ASSERT_TRUE(Send(HIDCMD_GET_PARAM, HIDCTL_PARAM_CONFIG));
  EXPECT_EQ(m_reply.PayloadWord(0), 0x0003);
  EXPECT_EQ(m_reply.PayloadWord(1), 0x2200);
  EXPECT_EQ(m_reply.PayloadWord(2), 0x0107);
}

TEST_F(ControlTest, Faults) {
  struct Case {
    const char* name;
    SimFault fault;
    uint8_t command;
    HidError error;
  };
  // A reply that began is the device's answer, however malformed; a
  // request that could not be sent, or a reply that never began, is none.
  const Case cases[] = {
      {"more bytes than the command has", {SimFaultKind::ExtraBytes, 1}, HIDCMD_GET_VERSION, HidError::BadReply},
      {"wrong echo", {SimFaultKind::WrongEcho}, HIDCMD_GET_VERSION, HidError::BadReply},
      {"wrong report id", {SimFaultKind::WrongReportId, 3}, HIDCMD_GET_VERSION, HidError::BadReply},
      {"failure status", {SimFaultKind::WrongStatus, 4}, HIDCMD_GET_VERSION, HidError::DeviceFailed},
      {"chunk larger than a report", {SimFaultKind::ChunkCount, 61}, HIDCMD_GET_VERSION, HidError::BadReply},
      {"reply cut short", {SimFaultKind::ShortReply, 5}, HIDCMD_GET_ADDRESS, HidError::BadReply},
      {"output report refused", {SimFaultKind::WriteFails}, HIDCMD_GET_VERSION, HidError::WriteFailed},
      {"no reply", {SimFaultKind::NoReply}, HIDCMD_GET_ADDRESS, HidError::NoReply},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_device->InjectFault(c.fault);
    HidResult result = Send(c.command);
    EXPECT_EQ(result.Error(), c.error);
    EXPECT_EQ(result.Answered(), c.error == HidError::BadReply || c.error == HidError::DeviceFailed);
    if (c.error == HidError::DeviceFailed) {
      EXPECT_EQ(result.Status(), c.fault.value);
    }
  }
}

TEST_F(ControlTest, ChunkPastTheReplyIsNotCopied) {
  // The first report claims 59 of the 60 bytes awaited; the next 4-byte
  // chunk would run past the 62-byte reply.
  m_device->SetControlChunkSize(4);
  m_device->InjectFault({SimFaultKind::ChunkCount, 59});
  struct {
    CHidControlReport reply;
    uint8_t guard[8];
  } buffer;
  std::memset(buffer.guard, 0x5A, sizeof buffer.guard);
  m_request.Clear();
  m_request.SetCommand(HIDCMD_GET_PARAM, HIDCTL_PARAM_NAME);
  EXPECT_EQ(ExchangeHidControlReport(m_handle, m_request, buffer.reply).Error(), HidError::BadReply);
  EXPECT_EQ(buffer.reply[1], 59);
  for (uint8_t b : buffer.guard) EXPECT_EQ(b, 0x5A);
}

TEST_F(ControlTest, ALinkThatFailsIsNoAnswer) {
  m_device->LinkErrorAfter(1);
  EXPECT_TRUE(Send(HIDCMD_GET_VERSION));
  const HidResult result = Send(HIDCMD_GET_VERSION);
  EXPECT_EQ(result.Error(), HidError::WriteFailed);
  EXPECT_FALSE(result.Answered());
  EXPECT_EQ(m_device->Requests().size(), 1u);  // nothing reached the device
}

// A control exchange keeps the deadline of every other exchange on the
// interface's clock: no fetch starts once it has passed. A fetch that fails
// (as the system's time-out of a control transfer does, for a device that
// holds it until its reply is ready) is polled again within that deadline;
// only when the last one failed too does the exchange end as a failed read.
TEST_F(ControlTest, TheReplyIsFetchedWithinTheExchangesDeadline) {
  struct Case {
    const char* what;
    std::function<void(sim::SimHidDevice&)> setUp;
    HidError error;
    long long elapsedMs;  // the device's clock at the end
  };
  const auto fault = [](SimFault f) { return [f](sim::SimHidDevice& d) { d.InjectFault(f); }; };
  const Case cases[] = {
      {"a reply that never comes", fault({SimFaultKind::NoReply}), HidError::NoReply, kHidReplyTimeoutMs},
      {"a reply 9.5 s after the request", fault({SimFaultKind::LateReply, 9500}), HidError::None, 9500},
      {"a reply 10.5 s after the request", fault({SimFaultKind::LateReply, 10500}), HidError::NoReply,
       kHidReplyTimeoutMs},
      // Each fetch hangs until the system gives the transfer up, 5 s later:
      // the second starts before the deadline and is the last.
      {"fetches that time out", [](sim::SimHidDevice& d) { d.SetFetchStall(5000, true); }, HidError::ReadFailed,
       2 * (kHidControlPollMs + 5000)},
      {"fetches that time out, then the reply", [](sim::SimHidDevice& d) { d.SetFetchStall(3000, true, 2); },
       HidError::None, 3 * kHidControlPollMs + 2 * 3000},
      {"a fetch that fails, then nothing", fault({SimFaultKind::ReadFails}), HidError::NoReply,
       kHidReplyTimeoutMs},
      // 3 s a fetch: the fourth starts before the deadline and is the last.
      {"fetches of 3 s with nothing in them",
       [](sim::SimHidDevice& d) {
         d.SetFetchStall(3000, false);
         d.InjectFault({SimFaultKind::NoReply});
       },
       HidError::NoReply, 4 * (kHidControlPollMs + 3000)},
      {"fetches of 3 s and a reply", [](sim::SimHidDevice& d) { d.SetFetchStall(3000, false); }, HidError::None,
       kHidControlPollMs + 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimBus bus;
    platform::ScopedLayers layers(bus.Layers());
    auto device = bus.AddHidDevice(0x6811, SimFamily::Control);
    HidHandle handle = OpenHidDevice(0x6811);
    c.setUp(*device);
    CHidControlReport request, reply;
    request.SetCommand(HIDCMD_GET_ADDRESS);
    const HidResult result = ExchangeHidControlReport(handle, request, reply);
    EXPECT_EQ(result.Error(), c.error);
    EXPECT_EQ(result.Answered(), c.error == HidError::None);
    EXPECT_EQ(device->ElapsedMs(), c.elapsedMs);
    if (!result) {
      EXPECT_EQ(reply[3], 0xFF);
    }
  }
}

TEST_F(ControlTest, DeviceUnpluggedWhileTheReplyIsAwaitedEndsThePolling) {
  m_device->SetHandler(HIDCMD_GET_ADDRESS, [](sim::SimHidDevice& device, const std::vector<uint8_t>&) {
    device.Unplug();
    return sim::SimAnswer::Silent();
  });
  EXPECT_EQ(Send(HIDCMD_GET_ADDRESS).Error(), HidError::Disconnected);
  EXPECT_EQ(m_device->ElapsedMs(), kHidControlPollMs);
}

}  // namespace
