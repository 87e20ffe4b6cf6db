#pragma once

#include <memory>
#include <utility>

namespace orn {

// A library-wide object, created on first use. It has no destructor on purpose: static destructors also run when the
// process exits, where nothing may be called any more. The detach procedure calls Release.
template <class T>
class TLibraryGlobal {
public:
    T& Get() {
        if (!FObject) FObject = std::make_unique<T>().release();
        return *FObject;
    }

    // Null before the first use.
    T* Existing() const { return FObject; }

    void Release() { std::unique_ptr<T>(std::exchange(FObject, nullptr)).reset(); }

private:
    T* FObject = nullptr;
};

}  // namespace orn
