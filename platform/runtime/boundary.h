// Where a call from outside enters the library.
#pragma once

#include <type_traits>

namespace orn {

// Hosts run with floating-point exceptions unmasked, which neither our code nor the system libraries we call expect.
// Masks them for its lifetime.
class TMaskedFloatingPoint {
public:
    TMaskedFloatingPoint();
    TMaskedFloatingPoint(const TMaskedFloatingPoint&) = delete;
    ~TMaskedFloatingPoint();

private:
    unsigned FControlWord = 0;
    unsigned FSseControl = 0;
};

// Runs the work of an export or of an interface method. No exception leaves it: the answer is then `neutral`.
template <class Result, class Work>
Result Guarded(Result neutral, Work&& work) noexcept {
    const TMaskedFloatingPoint masked;
    try {
        return work();
    } catch (...) {
        return neutral;
    }
}

// The same with 0, false, null or nothing as the neutral answer.
template <class Work>
auto Guarded(Work&& work) noexcept {
    using TResult = std::invoke_result_t<Work>;
    if constexpr (std::is_void_v<TResult>) {
        Guarded(false, [&] { return work(), true; });
    } else {
        return Guarded(TResult{}, work);
    }
}

}  // namespace orn
