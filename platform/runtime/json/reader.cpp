#include "platform/runtime/json/reader.h"

#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>

namespace orn {
namespace {

// The parser recurses, and hosts give it 1 MB of stack.
constexpr size_t kMaxDepth = 256;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

[[noreturn]] void RaiseNoObject() { throw EConvertError(u"The input value is not a valid Object"); }

// Checks the outline of the text and turns the parser's events into OnName, OnBegin and OnEnd of `Derived`.
template <class Derived>
class THandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Derived> {
public:
    bool Null() { return Value(TJsonValue::Null, {}); }
    bool Bool(bool value) { return Value(value ? TJsonValue::True : TJsonValue::False, {}); }
    bool String(const char* text, size_t size, bool) { return Value(TJsonValue::Scalar, {text, size}); }
    bool Key(const char* text, size_t size, bool) { return Self().OnName({text, size}), true; }
    bool StartObject() { return Begin(TJsonValue::Object); }
    bool StartArray() { return Begin(TJsonValue::Array); }
    bool EndObject(size_t) { return End(); }
    bool EndArray(size_t) { return End(); }

protected:
    template <unsigned Flags>
    void Parse(auto& input) {
        constexpr unsigned kFlags = Flags | rapidjson::kParseNumbersAsStringsFlag;
        if (!rapidjson::Reader().Parse<kFlags>(input, Self())) RaiseNoObject();
    }

    size_t FDepth = 0;

private:
    Derived& Self() { return static_cast<Derived&>(*this); }

    bool Value(TJsonValue::TKind kind, std::string_view text) {
        if (FDepth == 0) return false;
        Self().OnBegin(kind, text);
        Self().OnEnd();
        return true;
    }

    bool Begin(TJsonValue::TKind kind) {
        if (FDepth == kMaxDepth || (FDepth == 0 && kind != TJsonValue::Object)) return false;
        Self().OnBegin(kind, {});
        ++FDepth;
        return true;
    }

    bool End() {
        --FDepth;
        Self().OnEnd();
        return true;
    }
};

class TTreeBuilder : public THandler<TTreeBuilder> {
public:
    TJsonValue Build(char* json) {
        rapidjson::InsituStringStream input(json);
        Parse<rapidjson::kParseInsituFlag>(input);
        return std::move(FOpen.front().Children.front());
    }

    void OnName(std::string_view name) { FName = name; }
    void OnBegin(TJsonValue::TKind kind, std::string_view text) { FOpen.push_back({kind, FName, text, {}}); }

    void OnEnd() {
        FOpen.end()[-2].Children.push_back(std::move(FOpen.back()));
        FOpen.pop_back();
    }

private:
    std::string_view FName;
    std::vector<TJsonValue> FOpen{1};
};

class TMasker : public THandler<TMasker> {
public:
    TMasker(std::string_view json, std::initializer_list<std::string_view> names)
        : FJson(json), FCopy(json), FNames(names) {}

    std::string Mask() {
        if (FJson.starts_with(kByteOrderMark)) FInput.src_ += kByteOrderMark.size();
        Parse<rapidjson::kParseInsituFlag>(FInput);
        return std::move(FMasked.append(FJson.substr(FCopied)));
    }

    void OnName(std::string_view name) {
        if (FSecretDepth || std::ranges::none_of(FNames, [&](auto secret) { return SameText(name, secret); })) return;
        FSecretDepth = FDepth;
        FMasked.append(FJson.substr(FCopied, FInput.Tell() - FCopied)).append(":\"***\"");
    }

    void OnBegin(TJsonValue::TKind, std::string_view) {}

    void OnEnd() {
        if (FSecretDepth == 0 || FDepth != FSecretDepth) return;
        FSecretDepth = 0;
        FCopied = FInput.Tell();
    }

private:
    // A type of its own: the parser works on private copies of the streams it knows, whose position we could not see.
    struct TInput : rapidjson::InsituStringStream {
        using GenericInsituStringStream::GenericInsituStringStream;
    };

    std::string_view FJson;
    std::string FCopy;
    TInput FInput{FCopy.data()};
    std::initializer_list<std::string_view> FNames;
    std::string FMasked;
    size_t FCopied = 0;
    size_t FSecretDepth = 0;
};

[[noreturn]] void RaiseCannotTake(const TJsonValue& value) {
    throw EConvertError(u"The member \"" + Utf8Decode(value.Name) + u"\" cannot take this value");
}

// 0 for a text that is not such a number.
template <class Number>
Number ReadNumber(const TJsonValue& value) {
    RequireJsonKind(value, TJsonValue::Scalar);
    const char* end = value.Text.data() + value.Text.size();
    Number number = 0;
    return std::from_chars(value.Text.data(), end, number).ptr == end ? number : 0;
}

}  // namespace

TJsonValue ParseJsonObject(std::string& json) {
    return TTreeBuilder().Build(json.data() + (json.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0));
}

std::string MaskJsonMembers(std::string_view json, std::initializer_list<std::string_view> names) {
    return TMasker(json, names).Mask();
}

void RequireJsonKind(const TJsonValue& value, TJsonValue::TKind kind) {
    if (value.Kind != kind) RaiseCannotTake(value);
}

void ReadJson(const TJsonValue& value, std::u16string& field) {
    RequireJsonKind(value, TJsonValue::Scalar);
    auto text = TryUtf8Decode(value.Text);
    if (!text) throw EConvertError(u"The member \"" + Utf8Decode(value.Name) + u"\" is not valid UTF-8");
    field = std::move(*text);
}

void ReadJson(const TJsonValue& value, TSharedText& field) {
    std::u16string text;
    ReadJson(value, text);
    field = std::move(text);
}

void ReadJson(const TJsonValue& value, int32_t& field) { field = ReadNumber<int32_t>(value); }

void ReadJson(const TJsonValue& value, double& field) { field = ReadNumber<double>(value); }

void ReadJson(const TJsonValue& value, bool& field) {
    if (value.Kind != TJsonValue::True) RequireJsonKind(value, TJsonValue::False);
    field = value.Kind == TJsonValue::True;
}

}  // namespace orn
