// Reads records (see record.h) as leniently as the hosts' JSON library does: names ignore case, unknown members are
// skipped, absent ones keep their default, and null gives the field's empty value.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/exception.h"
#include "platform/runtime/json/record.h"
#include "platform/runtime/shared.h"
#include "platform/runtime/text.h"

namespace orn {

struct TJsonValue {
    enum TKind { Null, False, True, Scalar, Array, Object };

    TKind Kind = Null;
    std::string_view Name;             // of a member of an object
    std::string_view Text;             // UTF-8 of a Scalar, which is a string or a number
    std::vector<TJsonValue> Children;  // of an Array or an Object
};

// Parses in place: the result points into `json`, which is overwritten. Throws EConvertError unless the text is one
// JSON object of bounded depth.
TJsonValue ParseJsonObject(std::string& json);

// The text with the value of every member of one of these names, at any depth and in any case, replaced by "***".
// Throws like ParseJsonObject.
std::string MaskJsonMembers(std::string_view json, std::initializer_list<std::string_view> names);

// Each of these throws EConvertError when the field cannot take a value of that kind.
void ReadJson(const TJsonValue& value, std::u16string& field);
void ReadJson(const TJsonValue& value, TSharedText& field);
void ReadJson(const TJsonValue& value, int32_t& field);
void ReadJson(const TJsonValue& value, double& field);
void ReadJson(const TJsonValue& value, bool& field);
void RequireJsonKind(const TJsonValue& value, TJsonValue::TKind kind);

template <JsonEnum T>
void ReadJson(const TJsonValue& value, T& field) {
    RequireJsonKind(value, TJsonValue::Scalar);
    const auto names = EnumNames(field);
    size_t index = 0;
    while (index < names.size() && !SameText(value.Text, names[index])) ++index;
    field = static_cast<T>(index);
}

template <class T>
std::unique_ptr<T> ReadJsonRecord(const TJsonValue& object);

template <JsonObjectPointer T>
void ReadJson(const TJsonValue& value, T& field) {
    RequireJsonKind(value, TJsonValue::Object);
    try {
        field = ReadJsonRecord<typename T::element_type>(value);
    } catch (const EConvertError&) {
        // A nested object that cannot be read leaves its field as it was.
    }
}

template <class T>
std::unique_ptr<T> ReadJsonRecord(const TJsonValue& object) {
    auto record = std::make_unique<T>();
    for (const TJsonValue& member : object.Children) {
        T::Members(*record, [&]<class Field>(std::string_view fieldName, Field& field) {
            if (!SameText(fieldName.substr(1), member.Name)) return;
            if (member.Kind == TJsonValue::Null) {
                field = Field{};
            } else {
                ReadJson(member, field);
            }
        });
    }
    return record;
}

template <class T>
std::unique_ptr<T> FromJson(std::string json) {
    return ReadJsonRecord<T>(ParseJsonObject(json));
}

}  // namespace orn
