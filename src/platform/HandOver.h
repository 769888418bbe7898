#pragma once
// Data one thread hands to another through a library the thread sanitizer
// cannot see into (Qt's event queue, which orders the two with locks of its
// own): the sending thread marks what it wrote until then as handed over
// at an address both know, the receiving thread takes it there before it
// reads, and the sanitizer orders the two as the queue does. Nothing in
// other builds.

#if defined(__SANITIZE_THREAD__)
#define ODM_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ODM_THREAD_SANITIZER 1
#endif
#endif

#ifdef ODM_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace platform {

inline void MarkHandedOver([[maybe_unused]] const void* pAt) {
#ifdef ODM_THREAD_SANITIZER
  __tsan_release(const_cast<void*>(pAt));
#endif
}

inline void TakeHandedOver([[maybe_unused]] const void* pAt) {
#ifdef ODM_THREAD_SANITIZER
  __tsan_acquire(const_cast<void*>(pAt));
#endif
}

}  // namespace platform
