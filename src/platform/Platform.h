#pragma once
// The program's links to the outside world. Each is an interface with a real
// Linux implementation and a simulated one for tests; the program installs
// the real ones at start-up (InstallRealLayers), tests install their own with
// ScopedLayers. A layer that is not installed behaves as an empty system
// (no devices, no network), the file reads excepted, which go to the real
// files: see each interface's accessor.

namespace platform {

class IHidBackend;       // HID interfaces: enumerate, open, reports (hidapi)
class IUsbPresence;      // present USB devices: vendor and product ids (libusb)
class IDfuEngine;        // the Bluetooth chip's DFU engine and persistent store
class IWebClient;        // HTTP(S) downloads (libcurl)
class IRemovableDrives;  // mounted removable drives (mount table and sysfs)
class IProcessRunner;    // external programs started with an argument list
class ISerialPorts;      // serial converters built into devices (sysfs)
class IDesktop;          // opening addresses, folders and mail in the desktop
class IFileReads;        // reading back files written for a device

struct Layers {
  IHidBackend* hid = nullptr;
  IUsbPresence* usb = nullptr;
  IDfuEngine* dfu = nullptr;
  IWebClient* web = nullptr;
  IRemovableDrives* drives = nullptr;
  IProcessRunner* process = nullptr;
  ISerialPorts* serial = nullptr;
  IDesktop* desktop = nullptr;
  IFileReads* files = nullptr;
};

// The layers in use. Set up on the user-interface thread before any worker
// starts; read from every thread afterwards.
Layers& Current();

// Installs the real Linux implementations (called once by main()).
void InstallRealLayers();

// Installs a set of layers for the lifetime of the object and restores the
// previous set afterwards.
class ScopedLayers {
 public:
  explicit ScopedLayers(const Layers& layers);
  ~ScopedLayers();
  ScopedLayers(const ScopedLayers&) = delete;
  ScopedLayers& operator=(const ScopedLayers&) = delete;

 private:
  Layers m_previous;
};

}  // namespace platform
