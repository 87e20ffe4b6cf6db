// Writes records (see record.h) byte for byte as the hosts' JSON library does. The result is plain ASCII.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/date_time.h"
#include "platform/runtime/json/record.h"
#include "platform/runtime/list.h"
#include "platform/runtime/text.h"

namespace orn {

class TJsonWriter {
public:
    std::string Take() { return std::move(FText); }

    void Write(std::u16string_view text);
    void Write(int32_t number);
    void Write(double number);
    void Write(bool value);
    void Write(TDateTime value);

    template <JsonEnum T>
    void Write(T value) {
        const auto names = EnumNames(value);
        const auto index = static_cast<size_t>(value);
        Write(index < names.size() ? Widen(names[index]) : IntToStr(index));
    }

    template <JsonObjectPointer T>
    void Write(const T& object) {
        if (object) return Write(*object);
        FText += "null";
    }

    // The whole storage travels: behind the entries comes an empty value for each unused place.
    template <class T>
    void Write(const TList<T>& list) {
        FText += "{\"listHelper\":[" + std::to_string(list.Count()) + "],\"items\":[";
        for (size_t i = 0; i < list.Capacity(); ++i) {
            if (i > 0) FText += ',';
            i < list.Count() ? Write(list[i]) : Write(T{});
        }
        FText += "]}";
    }

    template <class T>
    requires requires(const T& record) {
        T::Members(record, [](auto&&...) {});
    }
    void Write(const T& record) {
        FText += '{';
        T::Members(record, [this](std::string_view fieldName, const auto& field) {
            BeginMember(fieldName);
            Write(field);
        });
        FText += '}';
    }

private:
    void BeginMember(std::string_view fieldName);

    std::string FText;
};

std::string ToJson(const auto& value) {
    TJsonWriter writer;
    writer.Write(value);
    return writer.Take();
}

}  // namespace orn
