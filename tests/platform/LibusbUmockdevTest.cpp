// The libusb layer itself (platform/RealUsb.h), with the chip's engine over
// it, against simulated chips that umockdev puts into sysfs and /dev: libusb
// enumerates them from their sysfs entries, and every usbfs request it makes
// (claims, kernel-driver queries, control and interrupt transfers, resets) is
// answered here by the simulated chip (SimUsbChip). A chip that leaves the
// bus and comes back is removed and added again under a new address, as the
// kernel does, so that libusb sees it re-enumerate.
//
// Runs with umockdev's preload library (LD_PRELOAD, set by the test's
// environment); without it the tests are skipped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <thread>

#include "platform/ChipDfuEngine.h"
#include "platform/DfuClass.h"
#include "platform/RealUsb.h"
#include "support/TempDataFolder.h"
#include "support/sim/SimUsbChip.h"
#include "transport/UsbVendor.h"

namespace {

using platform::UsbError;

// Writes each byte as two lowercase digits, high half first, so 0x5F gives "5f" and an empty list
// gives an empty string. AddLocked puts the result on the entry's "H:" line, where umockdev takes
// binary attributes as hex.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static const char* const kDigits = "0123456789abcdef";
  std::string text;
  for (std::uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

// The codes are used in two signs: positive as the errno of a failed ioctl, and negated as the
// status of a request block. A stall is thus EPIPE in the first case and -EPIPE in the second, and
// an error without a case of its own becomes EIO.
int Errno(UsbError error) {
  switch (error) {
    case UsbError::kNone: return 0;
    case UsbError::kNoDevice: return ENODEV;
    case UsbError::kAccess: return EACCES;
    case UsbError::kBusy: return EBUSY;
    case UsbError::kStall: return EPIPE;
    case UsbError::kTimeout: return ETIMEDOUT;
    case UsbError::kNotFound: return ENOENT;
    case UsbError::kOverflow: return EOVERFLOW;
    default: return EIO;
  }
}

// A USB system in umockdev's testbed whose devices are simulated chips.
class MockUsbSystem {
 public:
  MockUsbSystem() : m_testbed(umockdev_testbed_new()), m_handler(umockdev_ioctl_base_new()) {
    // The callback gets a bare pointer to this object, so the object must stay where it is, and
    // alive, for as long as requests can arrive.
    g_signal_connect_after(m_handler, "handle-ioctl", G_CALLBACK(&MockUsbSystem::OnIoctl), this);
  }
  ~MockUsbSystem() {
    g_object_unref(m_handler);
    g_object_unref(m_testbed);
  }

  // Puts chip on bus 1 at its place ("1-<port>").
  void Plug(const std::shared_ptr<sim::SimUsbChip>& chip) {
    std::lock_guard lock(m_mutex);
    // The map creates the entry, or reuses the one for that place. Its nodes don't move when
    // others are added, which lets Urb keep a plain pointer to a Device.
    Device& device = m_devices[chip->Place()];
    device.chip = chip;
    AddLocked(device);
  }

  // Seen by libusb: the number of usbfs requests answered.
  int Requests() {
    // Handle counts a request before it looks for the device, so refused requests and those for an
    // unknown node are in this number too.
    std::lock_guard lock(m_mutex);
    return m_requests;
  }

 private:
  struct Device {
    std::shared_ptr<sim::SimUsbChip> chip;
    // The device number on bus 1; 0 until AddLocked gives one.
    int address = 0;
    // The chip's generation when sysfs was last brought in line with it. A different value in the
    // chip means that it has left this address since.
    int generation = 0;
    std::string sysPath;  // "/sys/devices/usb1/1-1"
    std::string node;     // "/dev/bus/usb/001/002"
  };
  // A request block libusb submitted and has not reaped yet.
  struct Urb {
    // Holds a reference taken in Submit and given back in Reap. Its client_addr is what a discard
    // request is matched against.
    UMockdevIoctlData* data;  // the block, as umockdev resolved it
    Device* device;
    // Set once the block has its final status and length and may be reaped. It stays false just
    // for an interrupt block whose chip has no event yet.
    bool done = false;
  };

  // Adds the device to sysfs and /dev under the next address, with the
  // chip's descriptors as they are now.
  void AddLocked(Device& device) {
    // Counted up before use and never handed out twice: the first chip gets 2 and the node
    // "/dev/bus/usb/001/002", and the same chip coming back gets a higher number and another node.
    device.address = ++m_lastAddress;
    device.generation = device.chip->Generation();
    char node[32];
    std::snprintf(node, sizeof node, "/dev/bus/usb/001/%03d", device.address);
    device.node = node;
    const std::string name = device.chip->Place();
    GError* error = nullptr;
    // The handler is attached before the device is added, so that the node doesn't appear without
    // anyone to answer its requests.
    EXPECT_TRUE(umockdev_testbed_attach_ioctl(m_testbed, node, m_handler, &error));
    if (error != nullptr) g_error_free(error);
    // The offsets cut the node's path: node + 5 drops "/dev/", leaving "bus/usb/001/002", and node
    // + 17 drops "/dev/bus/usb/001/", leaving "002". The doubled backslash puts the two characters
    // \n into the text, which umockdev turns into the newline that ends a sysfs attribute; the
    // plain newlines separate the entry's lines.
    const std::string entry = "P: /devices/usb1/" + name + "\nN: " + std::string(node + 5) +
                              "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\nE: DEVNAME=" + node +
                              "\nE: BUSNUM=001\nE: DEVNUM=" + std::string(node + 17) +
                              "\nA: busnum=1\\n\nA: devnum=" + std::to_string(device.address) +
                              "\\n\nA: bConfigurationValue=1\\n\nA: speed=12\\n\nH: descriptors=" +
                              Hex(device.chip->DescriptorBytes()) + "\n";
    EXPECT_TRUE(umockdev_testbed_add_from_string(m_testbed, entry.c_str(), nullptr));
    device.sysPath = "/sys/devices/usb1/" + name;
  }

  // A chip that left the bus (and came back) since it was added: the old
  // address goes, the new one comes.
  void FollowLocked(Device& device) {
    // Called after most requests, so the usual case, a chip that hasn't moved, ends here.
    if (device.chip->Generation() == device.generation) return;
    // The event is sent while the entry still exists, because umockdev builds it from the device's
    // entry. For the same reason the "add" event below comes after AddLocked.
    umockdev_testbed_uevent(m_testbed, device.sysPath.c_str(), "remove");
    umockdev_testbed_remove_device(m_testbed, device.sysPath.c_str());
    if (!device.chip->IsListed()) {
      // Noting the generation keeps the next call from removing the same entry a second time.
      device.generation = device.chip->Generation();
      return;
    }
    // The descriptors are read afresh here, so a chip that returns in its other mode shows its new
    // product id, such as 0xD060 after 0x5060.
    AddLocked(device);
    umockdev_testbed_uevent(m_testbed, device.sysPath.c_str(), "add");
  }

  Device* ByNodeLocked(const char* node) {
    // Compares with the present nodes only. Once a chip has moved from 002 to 003, a request
    // naming 002 finds no device and Handle returns FALSE for it.
    for (auto& [place, device] : m_devices) {
      if (device.node == node) return &device;
    }
    return nullptr;
  }

  static gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    return static_cast<MockUsbSystem*>(self)->Handle(client);
  }

  // Holds the lock for the whole request; the Locked methods, Submit, Reap and TryInterrupt rely
  // on that and must not lock again. Each path that returns TRUE has completed the client exactly
  // once, and FALSE means that nothing was answered here.
  gboolean Handle(UMockdevIoctlClient* client) {
    std::lock_guard lock(m_mutex);
    ++m_requests;
    Device* device = ByNodeLocked(umockdev_ioctl_client_get_devnode(client));
    if (device == nullptr) return FALSE;
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    // This is the ioctl's argument itself. Where it is a pointer, umockdev_ioctl_data_resolve
    // follows it to the structure of the given size, and each resolved block has to be released
    // again.
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    // A request to an address the chip has left.
    const bool stale = device->chip->Generation() != device->generation;
    // The answer goes out before the device is moved, so the request that made the chip leave the
    // bus, such as a reset, is still completed under the old address.
    const auto complete = [&](UsbError error) {
      umockdev_ioctl_client_complete(client, error == UsbError::kNone ? 0 : -1, Errno(error));
      FollowLocked(*device);
      return TRUE;
    };
    sim::SimUsbChip& chip = *device->chip;

    switch (request) {
      case USBDEVFS_GET_CAPABILITIES: {
        // Without a packet size limit libusb submits a transfer's buffer as one block instead of
        // splitting it, so one transfer is one Urb here.
        UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(std::uint32_t), nullptr);
        *reinterpret_cast<std::uint32_t*>(caps->data) = USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_ZERO_PACKET;
        umockdev_ioctl_data_unref(caps);
        return complete(UsbError::kNone);
      }
      case USBDEVFS_CLAIMINTERFACE:
      case USBDEVFS_RELEASEINTERFACE: {
        UMockdevIoctlData* number = umockdev_ioctl_data_resolve(arg, 0, sizeof(unsigned), nullptr);
        const auto interface = std::uint8_t(*reinterpret_cast<unsigned*>(number->data));
        umockdev_ioctl_data_unref(number);
        if (stale) return complete(UsbError::kNoDevice);
        // A release is reported as done whatever the chip makes of it; a claim, in contrast,
        // passes the chip's own error on.
        if (request == USBDEVFS_RELEASEINTERFACE) {
          chip.Release(interface);
          return complete(UsbError::kNone);
        }
        return complete(chip.Claim(interface));
      }
      case USBDEVFS_DISCONNECT_CLAIM: {
        UMockdevIoctlData* claim = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_disconnect_claim), nullptr);
        // Only the interface number is read from the structure; its flags and driver name play no
        // part, and the chip's Claim stands for both the detaching and the claiming.
        const auto interface = std::uint8_t(reinterpret_cast<usbdevfs_disconnect_claim*>(claim->data)->interface);
        umockdev_ioctl_data_unref(claim);
        return complete(stale ? UsbError::kNoDevice : chip.Claim(interface));
      }
      case USBDEVFS_GETDRIVER: {
        UMockdevIoctlData* query = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_getdriver), nullptr);
        auto* getDriver = reinterpret_cast<usbdevfs_getdriver*>(query->data);
        // A driver is reported for interface 0 alone. A stale address gives the same answer as an
        // unbound interface, not ENODEV.
        const bool bound = !stale && getDriver->interface == 0 && chip.KernelDriverBound();
        if (bound) std::strcpy(getDriver->driver, "btusb");
        umockdev_ioctl_data_unref(query);
        // Completed directly because ENODATA, the kernel's answer for an interface without a
        // driver, has no UsbError that Errno could translate.
        umockdev_ioctl_client_complete(client, bound ? 0 : -1, bound ? 0 : ENODATA);
        return TRUE;
      }
      case USBDEVFS_IOCTL:  // the kernel driver given back: the chip's release did that
        return complete(stale ? UsbError::kNoDevice : UsbError::kNone);
      case USBDEVFS_RESET:
        if (stale) return complete(UsbError::kNoDevice);
        // If the reset changes the chip's generation, the completion that follows takes the old
        // entry away and adds the new one.
        chip.Reset();
        return complete(UsbError::kNone);
      case USBDEVFS_SUBMITURB: return Submit(client, arg, *device, stale);
      case USBDEVFS_REAPURB:
      // Both forms are answered at once: Reap doesn't wait for an event, even for the blocking
      // request.
      case USBDEVFS_REAPURBNDELAY: return Reap(client, arg);
      case USBDEVFS_DISCARDURB: {
        // The argument is the block's address in the client, so it is compared as a number and not
        // followed.
        const auto address = *reinterpret_cast<gulong*>(arg->data);
        for (Urb& urb : m_urbs) {
          if (urb.data->client_addr == address && !urb.done) {
            // -ENOENT is the status the kernel gives a cancelled block. The block stays in the
            // list, since libusb still has to reap it to end its transfer.
            reinterpret_cast<usbdevfs_urb*>(urb.data->data)->status = -ENOENT;
            urb.done = true;
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
          }
        }
        // EINVAL covers a block that is unknown or already finished; libusb takes it to mean that
        // the block is ready to be reaped.
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return TRUE;
      }
      default: return FALSE;
    }
  }

  // Runs an interrupt block: done when the chip has an event for it.
  static void TryInterrupt(Urb& urb) {
    auto* block = reinterpret_cast<usbdevfs_urb*>(urb.data->data);
    std::size_t got = 0;
    const UsbError error = urb.device->chip->InterruptIn(
        block->endpoint, std::span(static_cast<std::uint8_t*>(block->buffer), std::size_t(block->buffer_length)), &got);
    // A timeout means no event yet: the block is left untouched and pending, and Reap tries it
    // again. Any other result, an error included, finishes it.
    if (error == UsbError::kTimeout) return;
    block->actual_length = int(got);
    block->status = -Errno(error);
    urb.done = true;
  }

  gboolean Submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg, Device& device, bool stale) {
    // The reference to this block passes to m_urbs on success and is released by Reap; the paths
    // that refuse the request release it themselves.
    UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
    auto* block = reinterpret_cast<usbdevfs_urb*>(data->data);
    if (stale) {
      umockdev_ioctl_data_unref(data);
      umockdev_ioctl_client_complete(client, -1, ENODEV);
      return TRUE;
    }
    // The buffer lives in this process: the chip reads and fills it there.
    auto* bytes = static_cast<std::uint8_t*>(block->buffer);
    Urb urb{data, &device};
    if (block->type == USBDEVFS_URB_TYPE_CONTROL) {
      // A control buffer starts with the 8 bytes of the USB setup packet: request type, request,
      // then value, index and length, low byte first. Bytes 6 and 7 of 00 04 give 0 | 4 << 8 =
      // 1024, and the data begins at byte 8.
      const std::uint8_t requestType = bytes[0];
      const std::uint16_t length = std::uint16_t(bytes[6] | bytes[7] << 8);
      std::size_t moved = 0;
      const UsbError error =
          device.chip->Control(requestType, bytes[1], std::uint16_t(bytes[2] | bytes[3] << 8),
                               std::uint16_t(bytes[4] | bytes[5] << 8), std::span(bytes + 8, length), &moved);
      // Counts the data alone, without the 8 setup bytes, as usbfs does. This is how a block taken
      // short becomes visible to the engine.
      block->actual_length = int(moved);
      // A chip's error goes into the block's status while the submission itself succeeds, so
      // libusb learns of a stall when it reaps the block.
      block->status = -Errno(error);
      urb.done = true;
    } else if (block->type == USBDEVFS_URB_TYPE_INTERRUPT) {
      TryInterrupt(urb);
    } else {
      umockdev_ioctl_data_unref(data);
      umockdev_ioctl_client_complete(client, -1, EINVAL);
      return TRUE;
    }
    // Finished and waiting blocks are both queued, in the order of submission.
    m_urbs.push_back(urb);
    umockdev_ioctl_client_complete(client, 0, 0);
    // A control request can make the chip leave the bus, so the device is followed here too, after
    // the client has its answer.
    FollowLocked(device);
    return TRUE;
  }

  gboolean Reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    for (auto it = m_urbs.begin(); it != m_urbs.end(); ++it) {
      // Reaping is what drives waiting interrupt blocks: each one met on the way gets another try,
      // and the walk stops at the first finished block.
      if (!it->done) TryInterrupt(*it);
      if (!it->done) continue;
      UMockdevIoctlData* slot = umockdev_ioctl_data_resolve(arg, 0, sizeof(gpointer), nullptr);
      // Stores the address of the client's own block in the pointer the client passed, which is
      // how libusb finds the transfer it belongs to.
      umockdev_ioctl_data_set_ptr(slot, 0, it->data);
      umockdev_ioctl_data_unref(slot);
      umockdev_ioctl_data_unref(it->data);
      // Erasing ends the iterator's validity, so the loop must be left right after it.
      m_urbs.erase(it);
      umockdev_ioctl_client_complete(client, 0, 0);
      return TRUE;
    }
    // EAGAIN tells libusb that no block is ready now, not that something failed.
    umockdev_ioctl_client_complete(client, -1, EAGAIN);
    return TRUE;
  }

  UMockdevTestbed* m_testbed;
  UMockdevIoctlBase* m_handler;
  // Guards the members below it, which are used both by the test through Plug and Requests and by
  // the ioctl callback.
  std::mutex m_mutex;
  std::map<std::string, Device> m_devices;
  std::list<Urb> m_urbs;
  int m_lastAddress = 1;  // the root hub's
  int m_requests = 0;
};

// What a session reported last.
class Ends final : public platform::IDfuCallback {
 public:
  void OnDfuEvent(int, const platform::DfuStatus&) override {}
  void OnDfuProgress(int, const platform::DfuStatus&) override {}
  void OnDfuComplete(int, const platform::DfuStatus& status) override {
    std::lock_guard lock(m_mutex);
    // One end is kept: a second one arriving before Wait has taken the first replaces it.
    m_end = status;
    m_changed.notify_all();
  }
  platform::DfuStatus Wait() {
    std::unique_lock lock(m_mutex);
    // An end that came before the call is found by the predicate, so none is missed. After 20 s
    // without one the test is marked failed and a default status is returned.
    EXPECT_TRUE(m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_end.has_value(); }));
    platform::DfuStatus end = m_end.value_or(platform::DfuStatus{});
    // Cleared so that the next Wait waits for the next operation and doesn't return this end
    // again.
    m_end.reset();
    return end;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::optional<platform::DfuStatus> m_end;
};

class LibusbUnderUmockdev : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload == nullptr || std::strstr(preload, "libumockdev-preload") == nullptr) {
      GTEST_SKIP() << "needs umockdev's preload library (LD_PRELOAD)";
    }
    // Made only when the test isn't skipped, so the tests can use it without checking.
    system = std::make_unique<MockUsbSystem>();
  }

  // The chip, put on the bus; libusb starts only afterwards.
  std::shared_ptr<sim::SimUsbChip> Plug(std::uint16_t productId) {
    auto chip = chips.AddChip(productId);
    system->Plug(chip);
    return chip;
  }
  platform::ChipDfuEngine& Engine() {
    // Made on first use, after the test has plugged its chips: Plug sends no "add" event, so
    // libusb has to find them when it first enumerates.
    if (!usb) {
      usb = platform::MakeLibusbDevices();
      engine = std::make_unique<platform::ChipDfuEngine>(*usb, sim::FastChipTimings());
      engine->SetWritesEnabled(true);
    }
    return *engine;
  }
  std::string DfuFile(const std::string& body, std::uint16_t productId) {
    const std::filesystem::path path = folder.Path() / "firmware.dfu";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // when its path is returned. The name is fixed, and a second call overwrites the first file.
    std::ofstream(path, std::ios::binary) << sim::WithDfuSuffix(body, GetMakerUsbVendorId(), productId);
    return path.string();
  }
  std::unique_ptr<platform::IDfuSession> Session(sim::SimUsbChip& chip, Ends& ends) {
    auto session = Engine().NewSession();
    // Gives names such as "usb#VID_2F7B&PID_5060#1-1"; any product id but 0x5060 is written as
    // D060.
    const std::string name = "usb#VID_2F7B&PID_" + std::string(chip.Device().ProductId() == 0x5060 ? "5060" : "D060") +
                             "#" + chip.Place();
    EXPECT_TRUE(session->CreateUSB(name)) << name;
    // The session gets a bare pointer, so ends must outlive it; the tests declare it first for
    // that reason of scope.
    session->SetCallback(&ends);
    return session;
  }

  testsupport::TempDataFolder folder;
  sim::SimUsbChipBus chips;  // places and identities only: libusb reaches the chips through sysfs and usbfs
  // Members are destroyed from the last to the first: the engine, then the libusb layer it refers
  // to, then this system, which can thus still answer the requests libusb makes while closing.
  std::unique_ptr<MockUsbSystem> system;
  std::unique_ptr<platform::IUsbDevices> usb;
  std::unique_ptr<platform::ChipDfuEngine> engine;
};

TEST_F(LibusbUnderUmockdev, ListsPlacesIdsAndInterfacesFromTheDescriptors) {
  Plug(0x5060);
  Plug(0xD060);
  std::vector<platform::UsbDeviceInfo> devices;
  Engine();
  ASSERT_TRUE(usb->ListDevices(devices));
  // Sorted by place so that the checks below don't depend on the order in which libusb lists the
  // devices.
  std::sort(devices.begin(), devices.end(), [](const auto& a, const auto& b) { return a.place < b.place; });
  ASSERT_EQ(devices.size(), 2u);

  const platform::UsbDeviceInfo& normal = devices[0];
  EXPECT_EQ(normal.place, "1-1");
  EXPECT_EQ(normal.vendorId, GetMakerUsbVendorId());
  EXPECT_EQ(normal.productId, 0x5060);
  ASSERT_EQ(normal.interfaces.size(), 3u);
  EXPECT_EQ(normal.interfaces[0].interfaceClass, 0xE0);
  ASSERT_FALSE(normal.interfaces[0].endpoints.empty());
  EXPECT_TRUE(normal.interfaces[0].endpoints[0].IsInterruptIn());
  const platform::UsbInterfaceInfo* runtime = platform::dfu::FindDfuInterface(normal, platform::dfu::kProtocolRuntime);
  ASSERT_NE(runtime, nullptr);
  const auto functional = platform::dfu::FindFunctionalDescriptor(runtime->extra);
  ASSERT_TRUE(functional) << "the class-specific bytes reach the layer";
  EXPECT_EQ(functional->transferSize, 1024);

  EXPECT_EQ(devices[1].place, "1-2");
  EXPECT_EQ(devices[1].productId, 0xD060);
  EXPECT_NE(platform::dfu::FindDfuInterface(devices[1], platform::dfu::kProtocolDfuMode), nullptr);
  std::vector<std::string> names;
  EXPECT_EQ(Engine().GetUSBDeviceNames(names), 2);
}

TEST_F(LibusbUnderUmockdev, ReadsThePersistentStoreAndGivesTheInterfaceBack) {
  auto chip = Plug(0x5060);
  chip->Device().SetName("Tevlo Rider");
  auto transport = Engine().NewTransport();
  ASSERT_TRUE(transport->ConnectDevice("usb#VID_2F7B&PID_5060#1-1"));
  EXPECT_FALSE(chip->KernelDriverBound()) << "the kernel's driver is detached for the claim";

  std::uint8_t model[2] = {};
  const platform::DfuResult read = transport->BCCMDGetPS(0x02A3, model, sizeof model, nullptr);
  ASSERT_TRUE(read) << read.GetText();
  // The value comes low byte first: 0x60 and 0x50 give 0x60 | 0x50 << 8 = 0x5060.
  EXPECT_EQ(model[0] | model[1] << 8, 0x5060);
  std::vector<std::uint8_t> name(64);
  std::uint16_t bytes = 0;
  ASSERT_TRUE(transport->BCCMDGetPS(0x0108, name.data(), name.size(), &bytes));
  // The 64 bytes start as zeros, so the 11 characters of the name are followed by a zero that ends
  // the string.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(name.data())), "Tevlo Rider");
  EXPECT_EQ(chip->Commands(), (std::vector<std::string>{"get 0x3006 0x02A3", "get 0x7003 0x02A3",
                                                        "get 0x3006 0x0108", "get 0x7003 0x0108"}));
  // Each of the two reads above takes two commands, and each of the four needs at least one
  // request to send it and one to fetch its answer.
  EXPECT_GE(system->Requests(), 4 * 2) << "every command and answer went through usbfs";
  // Destroying the transport is what gives the interface back, so the driver can be checked only
  // after this.
  transport.reset();
  EXPECT_TRUE(chip->KernelDriverBound()) << "and bound again afterwards";
  EXPECT_TRUE(chip->Device().Refusals().empty());
}

TEST_F(LibusbUnderUmockdev, AnUpdateFollowsTheDeviceThroughBothReEnumerations) {
  auto chip = Plug(0x5060);
  // 1500 bytes are more than the 1024 of one transfer, so the image needs more than one block.
  const std::string file = DfuFile(std::string(1500, 'x'), 0x5060);
  Ends ends;
  auto session = Session(*chip, ends);
  ASSERT_TRUE(session->StartReconfigure(false, true, file));
  const platform::DfuStatus end = ends.Wait();
  EXPECT_EQ(end.activity, platform::kDfuActivityReconfigure);
  ASSERT_TRUE(end.result) << end.result.GetText();
  EXPECT_EQ(chip->Detaches(), 1);
  EXPECT_EQ(chip->Resets(), 1);
  EXPECT_EQ(chip->Device().ProductId(), 0xD060);
  EXPECT_EQ(chip->DfuState(), platform::dfu::kDfuIdle);

  std::vector<platform::UsbDeviceInfo> devices;
  ASSERT_TRUE(usb->ListDevices(devices));
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].place, "1-1") << "the same port";
  EXPECT_EQ(devices[0].productId, 0xD060);

  // The image, its manifestation and the reset after it: the chip comes
  // back in normal mode with its new firmware.
  chip->Device().SetNewVersion(43, 0, 0, 0);
  ASSERT_TRUE(session->StartDownload(file));
  ASSERT_TRUE(ends.Wait().result);
  ASSERT_TRUE(session->StartManifest());
  const platform::DfuStatus applied = ends.Wait();
  ASSERT_TRUE(applied.result) << applied.result.GetText();
  // The operation ends while the chip is still restarting, which is why the new product id is
  // polled for below instead of being expected at once.
  EXPECT_EQ(applied.state, platform::kDfuStateRestarting);
  EXPECT_EQ(chip->Device().Manifests(), 1);
  EXPECT_EQ(chip->Device().ReceivedImage(), std::string(1500, 'x'));
  // libusb learns of the new address from the kernel's events, a moment later.
  for (int i = 0; i < 2000; ++i) {  // a fail-safe of 20 s
    ASSERT_TRUE(usb->ListDevices(devices));
    if (devices.size() == 1 && devices[0].productId == 0x5060) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].place, "1-1");
  EXPECT_EQ(devices[0].productId, 0x5060);
  EXPECT_TRUE(chip->Device().Refusals().empty());
}

// A block the chip stalls, or takes short (the bytes moved reach the engine
// through libusb), ends the download; the chip then takes a new one.
TEST_F(LibusbUnderUmockdev, ABlockStalledOrTakenShortEndsTheDownloadAndTheDeviceTakesANewOne) {
  struct Case {
    const char* what;
    std::function<void(sim::SimUsbChip&)> apply;
    int code;
    std::shared_ptr<sim::SimUsbChip> chip;  // one each, on the bus before libusb starts
  };
  // Both chips are plugged while this array is built, before the first Session starts libusb.
  Case cases[] = {
      {"stalled", [](sim::SimUsbChip& c) { c.StallBlock(1, platform::dfu::kErrWrite); }, platform::kDfuRefused,
       Plug(0xD060)},
      {"taken short", [](sim::SimUsbChip& c) { c.TakeBlockShort(1, 1000); }, platform::kDfuFailed, Plug(0xD060)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::shared_ptr<sim::SimUsbChip>& chip = c.chip;
    c.apply(*chip);
    // With transfers of 1024 bytes this makes blocks of 1024, 1024 and 452, so the fault set for
    // block 1 strikes before the last one.
    const std::string body(2500, 'y');
    const std::string file = DfuFile(body, 0x5060);
    Ends ends;
    auto session = Session(*chip, ends);
    ASSERT_TRUE(session->StartReconfigure(false, true, file));
    ASSERT_TRUE(ends.Wait().result);
    ASSERT_TRUE(session->StartDownload(file));
    const platform::DfuStatus end = ends.Wait();
    EXPECT_EQ(end.activity, platform::kDfuActivityDownload);
    // The two faults end differently: a stall counts as a refusal by the chip, a short block as a
    // failure.
    EXPECT_EQ(end.result.GetCode(), c.code) << end.result.GetText();
    EXPECT_EQ(chip->DfuState(), platform::dfu::kDfuIdle) << "brought back for a new download";
    // A download that failed leaves nothing to apply, so the next step can't be started.
    EXPECT_FALSE(session->StartManifest());

    chip->ClearDownloadFaults();
    // The same session is used again, so this also checks that the failed download left no state
    // in it that blocks a new one.
    ASSERT_TRUE(session->StartReconfigure(false, true, file));
    ASSERT_TRUE(ends.Wait().result);
    ASSERT_TRUE(session->StartDownload(file));
    const platform::DfuStatus again = ends.Wait();
    ASSERT_TRUE(again.result) << again.result.GetText();
    EXPECT_EQ(chip->Device().ReceivedImage(), body);
    // The chip was in DFU mode from the start, and neither the recovery nor the second download
    // resets it.
    EXPECT_EQ(chip->Resets(), 0);
  }
}

}  // namespace
