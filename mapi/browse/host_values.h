// The values of the browsing interfaces in the hosts' binary form: the memory stream object, OLE variants holding
// entry IDs, and COM strings. Windows only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ornmail.h"
#include "platform/runtime/host/interface.h"

namespace orn {

// A memory stream with the fields and method table of the host's. Its memory is ours; the host reads it in place.
class THostMemoryStream : public OrnMemoryStream {
public:
    THostMemoryStream();
    THostMemoryStream(const THostMemoryStream&) = delete;
    ~THostMemoryStream();

    std::string_view View() const { return {static_cast<const char*>(Memory), static_cast<size_t>(Size)}; }
    // Empties the stream; what it held is gone.
    void Clear();
    void SetSize(int64_t size);
    int32_t Read(void* buffer, int32_t count);
    int32_t Write(const void* buffer, int32_t count);
    int64_t Seek(int64_t offset, int origin);

private:
    void Reserve(int64_t capacity);
};

// An OLE variant that we own until it is handed over.
class TOleVariant {
public:
    TOleVariant();
    // The integer 0, the neutral value.
    static TOleVariant Integer(int32_t value);
    // An array of bytes (VT_ARRAY | VT_UI1); empty bytes give an empty variant.
    static TOleVariant Bytes(std::string_view bytes);
    // A copy of a variant that stays its owner's.
    static TOleVariant Copy(const OrnVariant& value);
    TOleVariant(const TOleVariant& other);
    TOleVariant(TOleVariant&& other) noexcept;
    TOleVariant& operator=(TOleVariant other) noexcept;
    ~TOleVariant();

    const OrnVariant& Get() const { return FValue; }
    OrnVariant Detach();

private:
    OrnVariant FValue{};
};

// The bytes of an array of bytes, the bytes of a text's units otherwise; empty for anything else.
std::string VariantBytes(const OrnVariant& value);

// An integer variant's value, or the text of a text variant.
struct TVariantId {
    bool IsNumber = false;
    int32_t Number = 0;
    std::u16string Text;
};
TVariantId VariantId(const OrnVariant& value);

template <>
struct THostValue<OrnVariant> {
    // By value: the caller keeps what it passed.
    static const OrnVariant& FromHost(const OrnVariant& value) { return value; }
    static void Clear(OrnVariant& variable);
    static void Store(OrnVariant& variable, TOleVariant value) { variable = value.Detach(); }
};

// The COM strings of GetRWVersion and ConvertOLEOutlookObject.
template <>
struct THostValue<uint16_t*> {
    static void Clear(uint16_t*& variable);
    static void Store(uint16_t*& variable, std::u16string_view text);
};

}  // namespace orn

namespace orn {

// The same object through one of its interfaces.
template <class Interface, class Object>
TRef<Interface> AsInterface(TRef<Object> object) {
    return TRef<Interface>::Adopt(object.Detach());
}

}  // namespace orn
