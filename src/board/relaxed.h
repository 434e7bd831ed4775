// A value one thread writes and others read while it runs: a node counter, the
// search status. Relaxed atomic loads and stores compile to the plain moves of
// an ordinary variable, so the owner's hot path costs nothing more; they only
// make each access whole and tell the compiler and the race detector that the
// value is shared. Nothing is ordered by them: the search threads meet at the
// start and the end of a search through a mutex.
#pragma once
#include <atomic>

namespace vornaxel {

template <class T>
class Relaxed {
public:
    constexpr Relaxed(T value = T()) noexcept : value_(value) {}
    // A copy is a snapshot of the value.
    Relaxed(const Relaxed& other) noexcept : value_(T(other)) {}
    Relaxed& operator=(const Relaxed& other) noexcept { return *this = T(other); }

    operator T() const noexcept { return value_.load(std::memory_order_relaxed); }
    Relaxed& operator=(T value) noexcept {
        value_.store(value, std::memory_order_relaxed);
        return *this;
    }

    // Only the owner counts: a load and a store, not a locked read-modify-write.
    Relaxed& operator+=(T step) noexcept { return *this = T(*this) + step; }
    Relaxed& operator++() noexcept { return *this += T(1); }
    T operator++(int) noexcept {
        const T old = *this;
        *this = T(old + 1);
        return old;
    }

private:
    std::atomic<T> value_;
};

}  // namespace vornaxel
