// The stream's methods are called with the hosts' register convention: the object and two more arguments in EAX,
// EDX and ECX, 64-bit values on the stack. A 64-bit value never goes into a register there, so the methods that
// take one name the registers it skips.
#include "platform/runtime/win32.h"

#include <oleauto.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "mapi/browse/host_values.h"

namespace orn {
namespace {

// The hosts' layouts, which the 32-bit build shares with them.
static_assert(sizeof(void*) != 4 || (sizeof(OrnVariant) == sizeof(VARIANT) && sizeof(OrnVariant) == 16));
static_assert(sizeof(OrnGuid) == sizeof(GUID));
static_assert(sizeof(void*) != 4 ||
              (offsetof(OrnMemoryStream, Memory) == 4 && offsetof(OrnMemoryStream, Size) == 8 &&
               offsetof(OrnMemoryStream, Position) == 12 && offsetof(OrnMemoryStream, Capacity) == 16));

#define REGISTER_CALL __attribute__((regparm(3), stdcall))

THostMemoryStream& Self(OrnMemoryStream* stream) { return *static_cast<THostMemoryStream*>(stream); }

// A host's dynamic array has its length in the 4 bytes before its first element.
int32_t ArrayLength(const uint8_t* bytes) {
    if (!bytes) return 0;
    int32_t length;
    std::memcpy(&length, bytes - 4, sizeof length);
    return length;
}

// The part of the array that [offset, offset + count) covers.
int32_t Clamp(const uint8_t* bytes, int64_t offset, int64_t count) {
    const int32_t length = ArrayLength(bytes);
    if (offset < 0 || count <= 0 || offset >= length) return 0;
    return static_cast<int32_t>(std::min<int64_t>(count, length - offset));
}

int64_t REGISTER_CALL GetSize(OrnMemoryStream* self) {
    return Guarded([&] { return int64_t{self->Size}; });
}

void REGISTER_CALL SetSize32(OrnMemoryStream* self, int32_t size) {
    Guarded([&] { Self(self).SetSize(size); });
}

void REGISTER_CALL SetSize64(OrnMemoryStream* self, int32_t, int32_t, int64_t size) {
    Guarded([&] { Self(self).SetSize(size); });
}

int32_t REGISTER_CALL Read(OrnMemoryStream* self, void* buffer, int32_t count) {
    return Guarded([&] { return Self(self).Read(buffer, count); });
}

int32_t REGISTER_CALL Write(OrnMemoryStream* self, const void* buffer, int32_t count) {
    return Guarded([&] { return Self(self).Write(buffer, count); });
}

int32_t REGISTER_CALL ReadBytes32(OrnMemoryStream* self, uint8_t* bytes, int32_t offset, int32_t count) {
    return Guarded([&] { return Self(self).Read(bytes + offset, Clamp(bytes, offset, count)); });
}

int32_t REGISTER_CALL WriteBytes32(OrnMemoryStream* self, const uint8_t* bytes, int32_t offset, int32_t count) {
    return Guarded([&] { return Self(self).Write(bytes + offset, Clamp(bytes, offset, count)); });
}

int64_t REGISTER_CALL ReadBytes64(OrnMemoryStream* self, uint8_t* bytes, int32_t, int64_t count, int64_t offset) {
    return Guarded([&] { return int64_t{Self(self).Read(bytes + offset, Clamp(bytes, offset, count))}; });
}

int64_t REGISTER_CALL WriteBytes64(OrnMemoryStream* self, const uint8_t* bytes, int32_t, int64_t count,
                                   int64_t offset) {
    return Guarded([&] { return int64_t{Self(self).Write(bytes + offset, Clamp(bytes, offset, count))}; });
}

int32_t REGISTER_CALL Seek32(OrnMemoryStream* self, int32_t offset, uint16_t origin) {
    return Guarded([&] { return static_cast<int32_t>(Self(self).Seek(offset, origin)); });
}

int64_t REGISTER_CALL Seek64(OrnMemoryStream* self, uint32_t origin, int32_t, int64_t offset) {
    return Guarded([&] { return Self(self).Seek(offset, static_cast<uint8_t>(origin)); });
}

constexpr OrnMemoryStreamVtbl kStreamMethods = {GetSize,      SetSize32,   SetSize64,    Read,   Write, ReadBytes32,
                                                WriteBytes32, ReadBytes64, WriteBytes64, Seek32, Seek64};

}  // namespace

THostMemoryStream::THostMemoryStream() : OrnMemoryStream{&kStreamMethods, nullptr, 0, 0, 0} {}

THostMemoryStream::~THostMemoryStream() { std::free(Memory); }

void THostMemoryStream::Clear() {
    Size = 0;
    Position = 0;
}

void THostMemoryStream::Reserve(int64_t capacity) {
    if (capacity <= Capacity) return;
    if (capacity > INT32_MAX) throw std::bad_alloc();
    // Grows by a quarter at least, so that writing in small pieces stays linear.
    const int64_t grown = std::min<int64_t>(INT32_MAX, std::max<int64_t>(capacity, Capacity + Capacity / 4 + 4096));
    void* memory = std::realloc(Memory, static_cast<size_t>(grown));
    if (!memory) throw std::bad_alloc();
    Memory = memory;
    Capacity = static_cast<int32_t>(grown);
}

void THostMemoryStream::SetSize(int64_t size) {
    size = std::clamp<int64_t>(size, 0, INT32_MAX);
    Reserve(size);
    if (size > Size) std::memset(static_cast<char*>(Memory) + Size, 0, static_cast<size_t>(size - Size));
    Size = static_cast<int32_t>(size);
    Position = std::min(Position, Size);
}

int32_t THostMemoryStream::Read(void* buffer, int32_t count) {
    if (count <= 0 || Position >= Size) return 0;
    const int32_t taken = std::min(count, Size - Position);
    std::memcpy(buffer, static_cast<const char*>(Memory) + Position, static_cast<size_t>(taken));
    Position += taken;
    return taken;
}

int32_t THostMemoryStream::Write(const void* buffer, int32_t count) {
    if (count <= 0) return 0;
    const int64_t end = int64_t{Position} + count;
    Reserve(end);
    std::memcpy(static_cast<char*>(Memory) + Position, buffer, static_cast<size_t>(count));
    Position = static_cast<int32_t>(end);
    Size = std::max(Size, Position);
    return count;
}

int64_t THostMemoryStream::Seek(int64_t offset, int origin) {
    const int64_t base = origin == 1 ? Position : origin == 2 ? Size : 0;
    Position = static_cast<int32_t>(std::clamp<int64_t>(base + offset, 0, INT32_MAX));
    return Position;
}

// ---- Variants ----

TOleVariant::TOleVariant() { VariantInit(reinterpret_cast<VARIANT*>(&FValue)); }

TOleVariant TOleVariant::Integer(int32_t value) {
    TOleVariant variant;
    variant.FValue.vt = VT_I4;
    variant.FValue.Value.lVal = value;
    return variant;
}

TOleVariant TOleVariant::Bytes(std::string_view bytes) {
    TOleVariant variant;
    if (bytes.empty()) return variant;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    if (!array) throw std::bad_alloc();
    std::memcpy(array->pvData, bytes.data(), bytes.size());
    variant.FValue.vt = VT_ARRAY | VT_UI1;
    variant.FValue.Value.parray = array;
    return variant;
}

TOleVariant TOleVariant::Copy(const OrnVariant& value) {
    TOleVariant variant;
    if (FAILED(VariantCopy(reinterpret_cast<VARIANT*>(&variant.FValue),
                           const_cast<VARIANT*>(reinterpret_cast<const VARIANT*>(&value)))))
        throw std::bad_alloc();
    return variant;
}

TOleVariant::TOleVariant(const TOleVariant& other) : TOleVariant(Copy(other.FValue)) {}

TOleVariant::TOleVariant(TOleVariant&& other) noexcept : TOleVariant() { std::swap(FValue, other.FValue); }

TOleVariant& TOleVariant::operator=(TOleVariant other) noexcept {
    std::swap(FValue, other.FValue);
    return *this;
}

TOleVariant::~TOleVariant() { VariantClear(reinterpret_cast<VARIANT*>(&FValue)); }

OrnVariant TOleVariant::Detach() { return std::exchange(FValue, TOleVariant().FValue); }

std::string VariantBytes(const OrnVariant& value) {
    const auto& variant = reinterpret_cast<const VARIANT&>(value);
    const VARTYPE type = variant.vt & ~VT_BYREF;
    if (type == (VT_ARRAY | VT_UI1)) {
        SAFEARRAY* array = variant.vt & VT_BYREF ? *variant.pparray : variant.parray;
        if (!array || SafeArrayGetDim(array) != 1) return {};
        LONG low = 0, high = -1;
        SafeArrayGetLBound(array, 1, &low);
        SafeArrayGetUBound(array, 1, &high);
        if (high < low) return {};
        return std::string(static_cast<const char*>(array->pvData), static_cast<size_t>(high - low + 1));
    }
    return {};
}

TVariantId VariantId(const OrnVariant& value) {
    VARIANT copy;
    VariantInit(&copy);
    TVariantId id;
    const auto& variant = reinterpret_cast<const VARIANT&>(value);
    if ((variant.vt & ~VT_BYREF) == VT_BSTR) {
        const BSTR text = variant.vt & VT_BYREF ? *variant.pbstrVal : variant.bstrVal;
        id.Text = FromWide(text);
        return id;
    }
    if (SUCCEEDED(VariantChangeType(&copy, const_cast<VARIANT*>(&variant), 0, VT_I4))) {
        id.IsNumber = true;
        id.Number = copy.lVal;
    }
    VariantClear(&copy);
    return id;
}

void THostValue<OrnVariant>::Clear(OrnVariant& variable) { VariantClear(reinterpret_cast<VARIANT*>(&variable)); }

void THostValue<uint16_t*>::Clear(uint16_t*& variable) {
    SysFreeString(reinterpret_cast<BSTR>(std::exchange(variable, nullptr)));
}

void THostValue<uint16_t*>::Store(uint16_t*& variable, std::u16string_view text) {
    if (text.empty()) return;
    BSTR copy = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), static_cast<UINT>(text.size()));
    if (!copy) throw std::bad_alloc();
    variable = reinterpret_cast<uint16_t*>(copy);
}

}  // namespace orn
