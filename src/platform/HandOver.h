#pragma once
// Data one thread hands to another through a library the thread sanitizer
// cannot see into (Qt's event queue, which orders the two with locks of its
// own): the sending thread marks what it wrote until then as handed over
// at an address both know, the receiving thread takes it there before it
// reads, and the sanitizer orders the two as the queue does. Nothing in
// other builds.
//
// A function queued to another thread is handed over as HandOver(f):
//
//   QMetaObject::invokeMethod(receiver, platform::HandOver([..] { .. }), Qt::QueuedConnection);
//
// Its mark is its own address, so that each hand-over has a mark of its
// own: every copy of it marks its address once it is made (its captures
// copied first), the last of them being the one the queue keeps; the call
// takes the mark before it runs and marks again once it has run, and its
// destruction takes the mark, on whichever thread the queue destroys it
// (the receiving one, or the one that queued it once the call has run), or
// unrun when its receiver is gone.

#include <type_traits>
#include <utility>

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

template <typename F>
class HandedOver {
 public:
  explicit HandedOver(F f) : m_f(std::move(f)) { MarkHandedOver(this); }
  HandedOver(HandedOver&& other) : m_f(std::move(other.m_f)) { MarkHandedOver(this); }
  HandedOver(const HandedOver& other) : m_f(other.m_f) { MarkHandedOver(this); }
  HandedOver& operator=(const HandedOver&) = delete;
  ~HandedOver() { TakeHandedOver(this); }

  // The call's own work is handed on in turn to the thread that destroys
  // it (the queue may leave that to the thread that queued it).
  decltype(auto) operator()() {
    TakeHandedOver(this);
    const Back back{this};
    return m_f();
  }

 private:
  struct Back {
    const void* pAt;
    ~Back() { MarkHandedOver(pAt); }
  };
  F m_f;
};

template <typename F>
HandedOver<std::decay_t<F>> HandOver(F&& f) {
  return HandedOver<std::decay_t<F>>(std::forward<F>(f));
}

}  // namespace platform
