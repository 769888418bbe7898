// Build step: writes the device rules file for the default vendor id.
// Usage: odm_make_device_rules <output file>
#include <cstdio>
#include <fstream>

#include "transport/DeviceRules.h"
#include "transport/UsbVendor.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << BuildDeviceRules(kDefaultMakerUsbVendorId);
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
