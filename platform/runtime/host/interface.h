// Reference-counted objects behind raw method tables, in the hosts' calling form: stdcall, and the address of a
// managed result ahead of the interface pointer. C++ virtual functions cannot express that, so an interface is a
// struct whose only member, lpVtbl, points to a struct of function pointers, and this file generates the functions:
//
//   class TItem : public TInterfacedObject<TItem, IItem> {
//   public:
//       static const IItemVtbl MethodTable;
//       static constexpr TGuid InterfaceIds[] = {{0x9EDFFC82, ...}};
//       std::u16string GetText() const;
//   };
//   const IItemVtbl TItem::MethodTable = {QueryInterfaceSlot, AddRefSlot, ReleaseSlot, Slot<&TItem::GetText>};
//
// Arguments pass through THostValue::FromHost, hidden results through THostValue::Store.
#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include "ornmail.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/host/text.h"

namespace orn {

using TGuid = OrnGuid;

// One counted reference to an interface, ours or foreign, or to a TInterfacedObject.
template <class T>
class TRef {
public:
    TRef() = default;
    TRef(std::nullptr_t) {}
    // Takes a new reference.
    explicit TRef(T* object) : FObject(object) {
        if (FObject) FObject->lpVtbl->AddRef(FObject);
    }
    TRef(const TRef& other) : TRef(other.FObject) {}
    TRef(TRef&& other) noexcept : FObject(other.Detach()) {}
    TRef& operator=(TRef other) noexcept {
        std::swap(FObject, other.FObject);
        return *this;
    }
    ~TRef() {
        if (FObject) FObject->lpVtbl->Release(FObject);
    }

    // Takes over a reference that is already counted.
    static TRef Adopt(T* object) {
        TRef ref;
        ref.FObject = object;
        return ref;
    }

    // Gives the reference away.
    T* Detach() { return std::exchange(FObject, nullptr); }

    T* get() const { return FObject; }
    T* operator->() const { return FObject; }
    T& operator*() const { return *FObject; }
    explicit operator bool() const { return FObject != nullptr; }

private:
    T* FObject = nullptr;
};

// How a type of the binary interface meets our own. Specialize it for further managed types.
template <class Binary>
struct THostValue {
    static Binary FromHost(Binary value) { return value; }
};

template <>
struct THostValue<OrnText> {
    static std::u16string_view FromHost(OrnText text) { return ViewOf(text); }
    static void Clear(OrnText& variable) { ReleaseText(std::exchange(variable, nullptr)); }
    static void Store(OrnText& variable, std::u16string_view text) { variable = THostText(text).Lend(); }
};

template <class Interface>
requires requires(Interface object) { object.lpVtbl->Release; }
struct THostValue<Interface*> {
    static Interface* FromHost(Interface* object) { return object; }
    static void Clear(Interface*& variable) { TRef<Interface>::Adopt(std::exchange(variable, nullptr)); }
    template <class T>
    static void Store(Interface*& variable, TRef<T> object) {
        variable = object.Detach();
    }
};

// Replaces the content of a caller's hidden result variable by what `work` answers, or by the neutral value when it
// fails. The old value is released last: it may be all that keeps the called object or an argument alive.
template <class Binary, class Work>
Binary* StoreResult(Binary* variable, Work&& work) noexcept {
    Binary old = std::exchange(*variable, Binary{});
    Guarded([&] { THostValue<Binary>::Store(*variable, work()); });
    Guarded([&] { THostValue<Binary>::Clear(old); });
    return variable;
}

// The base of a class `Object` that implements `Interface`. `Object` supplies MethodTable and InterfaceIds.
template <class Object, class Interface>
class TInterfacedObject : public Interface {
public:
    TInterfacedObject(const TInterfacedObject&) = delete;
    TInterfacedObject& operator=(const TInterfacedObject&) = delete;

    template <class... Args>
    static TRef<Object> Create(Args&&... args) {
        return TRef<Object>::Adopt(std::make_unique<Object>(std::forward<Args>(args)...).release());
    }

private:
    template <auto Method>
    struct TSlot {
        template <class Result, class... Args>
        using TPlain = Result(ORN_CALL*)(Interface*, Args...);
        template <class Managed, class... Args>
        using THidden = Managed*(ORN_CALL*)(Managed*, Interface*, Args...);

        template <class Result, class... Args>
        constexpr operator TPlain<Result, Args...>() const {
            return &CallPlain<Result, Args...>;
        }

        template <class Managed, class... Args>
        constexpr operator THidden<Managed, Args...>() const {
            return &CallHidden<Managed, Args...>;
        }

        template <class... Args>
        static decltype(auto) Call(Interface* self, Args... args) {
            return std::invoke(Method, static_cast<Object&>(*self), THostValue<Args>::FromHost(args)...);
        }

        template <class Result, class... Args>
        static Result ORN_CALL CallPlain(Interface* self, Args... args) {
            return Guarded([&]() -> Result { return Call(self, args...); });
        }

        template <class Managed, class... Args>
        static Managed* ORN_CALL CallHidden(Managed* result, Interface* self, Args... args) {
            return StoreResult(result, [&]() -> decltype(auto) { return Call(self, args...); });
        }
    };

    int32_t QueryInterface(const void* id, void** result) {
        constexpr TGuid kUnknownId = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
        constexpr auto kNoInterface = static_cast<int32_t>(0x80004002);
        constexpr auto kNullPointer = static_cast<int32_t>(0x80004003);
        if (!id || !result) return kNullPointer;
        bool known = std::memcmp(id, &kUnknownId, sizeof(TGuid)) == 0;
        for (const auto& own : Object::InterfaceIds) known = known || std::memcmp(id, &own, sizeof(TGuid)) == 0;
        *result = known ? TRef<Interface>(this).Detach() : nullptr;
        return known ? 0 : kNoInterface;
    }

    uint32_t AddRef() { return ++FRefCount; }

    uint32_t Release() {
        const uint32_t left = --FRefCount;
        if (left == 0) std::default_delete<Object>()(static_cast<Object*>(this));
        return left;
    }

    std::atomic<uint32_t> FRefCount = 1;

protected:
    TInterfacedObject() : Interface{&Object::MethodTable} {}
    ~TInterfacedObject() = default;

    // Converts to the type of any slot. `Method` is a member function, or a function that takes the object first.
    template <auto Method>
    static constexpr TSlot<Method> Slot{};

    static constexpr TSlot<&TInterfacedObject::QueryInterface> QueryInterfaceSlot{};
    static constexpr TSlot<&TInterfacedObject::AddRef> AddRefSlot{};
    static constexpr TSlot<&TInterfacedObject::Release> ReleaseSlot{};
};

}  // namespace orn
