/*
 * Keeps one shared layer set, built empty on first use.
 */
#include "platform/Platform.h"

namespace platform {

Layers& Current() {
  static Layers layers;
  return layers;
}

ScopedLayers::ScopedLayers(const Layers& layers) : m_previous(Current()) { Current() = layers; }

// Nested scopes must end in reverse order.
ScopedLayers::~ScopedLayers() { Current() = m_previous; }

}  // namespace platform
