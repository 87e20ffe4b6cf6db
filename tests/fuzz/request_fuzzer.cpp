// The request decoder of the export frame: Base64, UTF-8 and JSON into the send requests, the account's password
// decipherment behind it, and the masking of the passwords in the logged request.
//
// Each input is decoded twice: as the request text it is, and as the JSON of a request text, which lets the fuzzer
// work on the JSON directly.
#include <cstdlib>
#include <string>

#include "core/data_wrapper.h"
#include "core/log/message_log.h"
#include "fuzz_support.h"
#include "mail/accounts/mapi_account.h"
#include "mail/dispatcher_request.h"
#include "platform/runtime/base64.h"

namespace orn::fuzz {
namespace {

constexpr std::initializer_list<std::string_view> kSecrets = {"password", "mapiPassword"};

bool IsSecret(std::string_view name) {
    for (const std::string_view secret : kSecrets) {
        if (SameText(name, secret)) return true;
    }
    return false;
}

// The masked tree is the original one, but for the value of every secret member, which is "***".
bool SameButSecrets(const TJsonValue& original, const TJsonValue& masked) {
    if (original.Kind != masked.Kind || original.Text != masked.Text) return false;
    if (original.Children.size() != masked.Children.size()) return false;
    for (size_t i = 0; i < original.Children.size(); ++i) {
        const TJsonValue& child = original.Children[i];
        const TJsonValue& maskedChild = masked.Children[i];
        if (child.Name != maskedChild.Name) return false;
        if (original.Kind == TJsonValue::Object && IsSecret(child.Name)) {
            if (maskedChild.Kind != TJsonValue::Scalar || maskedChild.Text != "***") return false;
        } else if (!SameButSecrets(child, maskedChild)) {
            return false;
        }
    }
    return true;
}

void CheckMasking(const std::string& json) {
    std::string parsed = json;
    TJsonValue original;
    try {
        original = ParseJsonObject(parsed);
    } catch (const EConvertError&) {
        return;  // the frame logs only what it could decode
    }
    std::string masked;
    try {
        masked = MaskJsonMembers(json, kSecrets);
    } catch (const EConvertError&) {
        Expect(false, "a request that decodes can be masked");
    }
    TJsonValue maskedTree;
    try {
        maskedTree = ParseJsonObject(masked);
    } catch (const EConvertError&) {
        Expect(false, "the masked request is JSON");
    }
    Expect(SameButSecrets(original, maskedTree), "masking changes the secrets and nothing else");
}

template <class Request>
void Decode(const std::string& text) {
    const auto request = TOrnMailDataWrapper::ConvertData<Request>(text.c_str());
    if (!request || !request->FMailAccount) return;
    if constexpr (requires { request->FMailAccount->Decrypt(); }) {
        try {
            request->FMailAccount->Decrypt();
        } catch (const Exception&) {
            // A password that does not decipher is refused with an error.
        }
    }
}

void DecodeAll(const std::string& text) {
    Decode<TOrnMailSmtpDispatcherRequest>(text);
    Decode<TOrnMailDispatcherRequest<TOrnMailMapiAccount>>(text);
}

}  // namespace
}  // namespace orn::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The settings of the tests, so that the decipherment is reached.
    setenv("ORNMAIL_PASSWORD_KEY", "0123456789abcdef", 1);
    setenv("ORNMAIL_PASSWORD_IV", "fedcba9876543210", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orn;
    const std::string input(fuzz::Bytes(data, size));
    fuzz::DecodeAll(input);
    fuzz::DecodeAll(Base64EncodeLines(input));
    fuzz::CheckMasking(input);
    // Every failed decoding adds to the DLL message log, which only the host empties.
    FreeDLLMessageList();
    return 0;
}
