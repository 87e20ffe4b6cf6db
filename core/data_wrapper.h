// The frame of the exports: request text in, answer text out, every outcome as a result code.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/log/logging.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/json/reader.h"
#include "platform/runtime/json/writer.h"

namespace orn {

// The body of an export: its entry lines, then its work. No exception leaves it; the answer is then `neutral`.
template <class Result, class Work>
Result RunExport(std::u16string_view exportName, Result neutral, Work&& work) noexcept {
    return Guarded(neutral, [&] {
        LogEntryPoint(exportName);
        return work();
    });
}

class TOrnMailDataWrapper {
public:
    // Null when the request cannot be decoded; the reason is logged.
    template <class T>
    static std::unique_ptr<T> ConvertData(const char* AData) {
        std::unique_ptr<T> request;
        Decode(AData, [&](const TJsonValue& object) { request = ReadJsonRecord<T>(object); });
        return request;
    }

    // Answers by the two-call protocol of ornmail.h. `AFunc` gives a smart pointer or an optional, empty when there is
    // no answer.
    template <class Func>
    static int32_t GetData(char* ABuffer, int32_t ABufferLen, Func&& AFunc) {
        return Answer(ABuffer, ABufferLen, [&]() -> std::optional<std::string> {
            const auto answer = AFunc();
            if (!answer) return std::nullopt;
            return ToJson(*answer);
        });
    }

    // 0 when `APredicate` reports success, else -1. It is given null when the request cannot be decoded.
    template <class T>
    static int32_t SetData(const char* AData, int32_t ADataLen, const std::function<bool(T*)>& APredicate) {
        if (!APredicate) return Command(AData, ADataLen, nullptr);
        return Command(AData, ADataLen, [&] { return APredicate(ConvertData<T>(AData).get()); });
    }

private:
    static void Decode(const char* data, const std::function<void(const TJsonValue&)>& read);
    static int32_t Answer(char* buffer, int32_t bufferLen, const std::function<std::optional<std::string>()>& json);
    static int32_t Command(const char* data, int32_t dataLen, const std::function<bool()>& work);
};

}  // namespace orn
