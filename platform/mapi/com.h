// Owners for COM interfaces and for MAPI's buffers, so that nothing is released by hand. Windows only.
#pragma once

#include "platform/mapi/mapi_api.h"

#include <utility>

namespace orn::mapi {

template <class T>
class TComPtr {
public:
    TComPtr() = default;
    // Takes over a reference that the caller holds.
    explicit TComPtr(T* pointer) : FPointer(pointer) {}
    TComPtr(const TComPtr& other) : FPointer(other.FPointer) {
        if (FPointer) FPointer->AddRef();
    }
    TComPtr(TComPtr&& other) noexcept : FPointer(std::exchange(other.FPointer, nullptr)) {}
    TComPtr& operator=(TComPtr other) noexcept {
        std::swap(FPointer, other.FPointer);
        return *this;
    }
    ~TComPtr() { Reset(); }

    void Reset() {
        if (auto* pointer = std::exchange(FPointer, nullptr)) pointer->Release();
    }

    // For an out argument: releases what is held first.
    T** Put() {
        Reset();
        return &FPointer;
    }
    template <class U>
    U** PutAs() {
        Reset();
        return reinterpret_cast<U**>(&FPointer);
    }

    T* Get() const { return FPointer; }
    T* operator->() const { return FPointer; }
    explicit operator bool() const { return FPointer != nullptr; }

    // Hands a new reference to somebody else.
    T* AddRefed() const {
        if (FPointer) FPointer->AddRef();
        return FPointer;
    }

private:
    T* FPointer = nullptr;
};

// A buffer that the client's library allocated; it goes back through that library's MAPIFreeBuffer.
template <class T>
class TMapiBuffer {
public:
    explicit TMapiBuffer(MAPIFreeBufferFunc free) : FFree(free) {}
    TMapiBuffer(const TMapiBuffer&) = delete;
    TMapiBuffer& operator=(const TMapiBuffer&) = delete;
    ~TMapiBuffer() { Reset(); }

    void Reset() {
        if (auto* pointer = std::exchange(FPointer, nullptr)) FFree(pointer);
    }
    T** Put() {
        Reset();
        return &FPointer;
    }
    T* Get() const { return FPointer; }
    T* operator->() const { return FPointer; }
    explicit operator bool() const { return FPointer != nullptr; }

private:
    MAPIFreeBufferFunc FFree;
    T* FPointer = nullptr;
};

}  // namespace orn::mapi
