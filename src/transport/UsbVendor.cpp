/*
 * Holds the vendor id in one process-wide atomic; relaxed order suffices because no other data is
 * published through it.
 */
#include "transport/UsbVendor.h"

#include <atomic>

namespace {
std::atomic<uint16_t> g_vendorId{kDefaultMakerUsbVendorId};
}  // namespace

uint16_t GetMakerUsbVendorId() { return g_vendorId.load(std::memory_order_relaxed); }

void SetMakerUsbVendorId(uint16_t vendorId) {
  g_vendorId.store(vendorId != 0 ? vendorId : kDefaultMakerUsbVendorId, std::memory_order_relaxed);
}
