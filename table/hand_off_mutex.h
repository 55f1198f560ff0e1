#pragma once
// A mutex with a polite way in for work that takes it again and again (a worker reading a table
// a slice at a time). A plain mutex is not fair: the thread that lets it go and takes it again
// at once keeps winning against a thread that has to be woken first, slice after slice, and the
// list on screen waits for the whole work. Here a thread that finds the mutex held counts
// itself as waiting; LetWaitersIn returns once every thread that was waiting when it was called
// has had its turn (later arrivals do not hold it up, so it cannot starve either).
#include <atomic>
#include <cstdint>
#include <mutex>

namespace brevink {

class HandOffMutex final {
  public:
    void lock() {
        if (mutex_.try_lock()) {
            return;
        }
        arrived_.fetch_add(1);
        mutex_.lock();
        served_.fetch_add(1);
        served_.notify_all();
    }
    bool try_lock() { return mutex_.try_lock(); }
    void unlock() { mutex_.unlock(); }

    // Between two holds, without holding it: waits until the threads waiting now have had it.
    void LetWaitersIn() const {
        const uint32_t arrived = arrived_.load();
        for (uint32_t served = served_.load(); Before(served, arrived); served = served_.load()) {
            served_.wait(served);
        }
    }

  private:
    // Counters wrap around: `a` is before `b` when b - a is a small positive number.
    static bool Before(uint32_t a, uint32_t b) { return static_cast<int32_t>(b - a) > 0; }

    std::mutex mutex_;
    std::atomic<uint32_t> arrived_{0};  // threads that found the mutex held
    std::atomic<uint32_t> served_{0};   // of them, those that got it since
};

}  // namespace brevink
