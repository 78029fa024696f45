#pragma once

#include <utility>

// Qt passes work and data from one thread to another through its event queue, guarded by locks
// inside Qt that ThreadSanitizer cannot see (the distribution's Qt is not instrumented). These
// calls state such a hand-over for the sanitizer: what a thread did before handOver(tag)
// happens before what another thread does after takeOver(tag). Elsewhere they are nothing.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
inline void handOver(const void* tag) { __tsan_release(const_cast<void*>(tag)); }
inline void takeOver(const void* tag) { __tsan_acquire(const_cast<void*>(tag)); }
#else
inline void handOver(const void*) {}
inline void takeOver(const void*) {}
#endif

// A function to be run in another thread by QMetaObject::invokeMethod. Qt moves it into an
// object of its own in the sending thread and calls and destroys that object in the receiving
// one; the object's own address carries the hand-over, so nothing need be read before it.
template <typename F> class Handed {
public:
    explicit Handed(F f) : f(std::move(f)) {}
    Handed(Handed&& other) : f(std::move(other.f)) { handOver(this); }
    Handed(const Handed&) = delete;
    ~Handed() { takeOver(this); }
    void operator()() {
        takeOver(this);
        f();
    }

private:
    F f;
};

template <typename F> Handed<F> handed(F f) { return Handed<F>(std::move(f)); }
