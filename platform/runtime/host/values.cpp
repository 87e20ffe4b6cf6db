#include "platform/runtime/host/values.h"

#include "platform/runtime/exception.h"
#include "platform/runtime/host/classes.h"

namespace orn {
namespace {

// A count of -1 keeps a reader from ever freeing the array.
constexpr intptr_t kConstantArray = -1;
constexpr size_t kArrayHeaderWords = 2;

const void* AsWord(intptr_t value) { return reinterpret_cast<const void*>(value); }

}  // namespace

THostFormatArgs::THostFormatArgs(TFormatArgs args) {
    for (const TFormatArg& arg : args) {
        THostFormatArg& host = FArgs.emplace_back();
        if (auto* number = std::get_if<int32_t>(&arg.Value)) {
            host.Integer = *number;
            host.Type = ORN_ARG_INTEGER;
        } else {
            host.Text = FTexts.emplace_back(std::get<std::u16string_view>(arg.Value));
            host.Type = ORN_ARG_TEXT;
        }
    }
}

std::vector<TFormatArg> ReadFormatArgs(const THostFormatArg* first, int32_t high) {
    std::vector<TFormatArg> args;
    for (int32_t i = 0; i <= high; ++i) {
        if (first[i].Type == ORN_ARG_INTEGER) {
            args.emplace_back(first[i].Integer);
        } else if (first[i].Type == ORN_ARG_TEXT) {
            args.emplace_back(ViewOf(first[i].Text));
        } else {
            throw EConvertError(u"Unsupported type of format argument");
        }
    }
    return args;
}

THostListStorage::THostListStorage(std::string_view itemType)
    : FObject{{HostListClass(itemType), 0, nullptr}, nullptr}, FArray{AsWord(kConstantArray), AsWord(0)} {}

void THostListStorage::Add(const void* item) {
    FArray.push_back(item);
    Publish();
}

void THostListStorage::Clear() {
    FArray.resize(kArrayHeaderWords);
    Publish();
}

void THostListStorage::Publish() {
    THostList& list = FObject.Object;
    list.Count = static_cast<int32_t>(FArray.size() - kArrayHeaderWords);
    list.Items = list.Count == 0 ? nullptr : &FArray[kArrayHeaderWords];
    FArray[kArrayHeaderWords - 1] = AsWord(list.Count);
}

THostTextList::THostTextList(const TTextList& items) {
    for (const auto& item : items) FStorage.Add(FTexts.emplace_back(item));
}

TTextList ReadTextList(const THostList* list) {
    TTextList texts;
    for (int32_t i = 0; list && i < list->Count; ++i) {
        texts.Add(std::u16string(ViewOf(static_cast<OrnText>(list->Items[i]))));
    }
    return texts;
}

THostException::THostException(const std::exception& error) : FMessage(ExceptionMessage(error)) {
    const auto* own = dynamic_cast<const Exception*>(&error);
    OrnException& object = FObject.Object;
    object.VirtualTable = HostExceptionClass(own ? own->Class() : Exception::HostClass);
    object.Message = FMessage;
    if (const auto codes = own ? own->Codes() : std::nullopt) {
        object.ErrorCode = codes->ErrorCode;
        object.SupplErrorCode = codes->SupplErrorCode;
    }
}

}  // namespace orn
