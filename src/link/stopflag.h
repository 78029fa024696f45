#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// A stop request that one thread makes and another obeys, with sleeps that the request cuts
// short. Built on the standard library's mutex, which ThreadSanitizer can see (Qt's own locks
// live in an uninstrumented library).
class StopFlag {
public:
    // Any thread.
    void request() {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        wake.notify_all();
    }
    bool requested() const {
        std::lock_guard<std::mutex> lock(mutex);
        return stop;
    }
    // Sleeps `ms`. False, at once, when a stop has been requested.
    bool sleepFor(int ms) {
        std::unique_lock<std::mutex> lock(mutex);
        return !wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop; });
    }

private:
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
};
