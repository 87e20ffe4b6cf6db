// AUTH by SASL, PLAIN or LOGIN, and the client's list of SASL mechanisms.
#include "platform/runtime/base64.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/text.h"
#include "smtp/smtp_client.h"

namespace orn {
namespace {

// A server that never stops challenging would keep the client forever.
constexpr int kMostChallenges = 10;

// An entry without an equals sign is all name, since find then answers npos and substr takes
// everything.
std::u16string_view EntryName(std::u16string_view entry) { return entry.substr(0, entry.find(u'=')); }

// Only digits, with a sign, read as a number.
std::optional<int64_t> EntryPriority(std::u16string_view entry) {
    const size_t equals = entry.find(u'=');
    if (equals == std::u16string_view::npos) return std::nullopt;
    std::u16string_view text = entry.substr(equals + 1);
    const bool negative = !text.empty() && text[0] == u'-';
    if (negative || (!text.empty() && text[0] == u'+')) text.remove_prefix(1);
    // Ten digits at most keep the value far inside int64_t. "=-5" reads as -5; an empty value or a
    // sign alone is no number.
    if (text.empty() || text.size() > 10) return std::nullopt;
    int64_t value = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return negative ? -value : value;
}

}  // namespace

void TSmtpProtocolClient::SetSASLMechanism(std::u16string_view Name, bool Value) {
    const auto found = std::find_if(FSASLMechanismsList.begin(), FSASLMechanismsList.end(),
                                    [&](const std::u16string& entry) { return SameText(EntryName(entry), Name); });
    if (Value && found == FSASLMechanismsList.end()) FSASLMechanismsList.push_back(std::u16string(Name) + u"=0");
    if (!Value && found != FSASLMechanismsList.end()) FSASLMechanismsList.erase(found);
}

bool TSmtpProtocolClient::GetSASLMechanism(std::u16string_view Name) const {
    return std::any_of(FSASLMechanismsList.begin(), FSASLMechanismsList.end(),
                       [&](const std::u16string& entry) { return SameText(EntryName(entry), Name); });
}

void TSmtpProtocolClient::SetSASLMechanismPriority(std::u16string_view Name, int32_t Value) {
    if (!GetSASLMechanism(Name)) return;
    // Removing and appending also changes ties: among equal priorities this mechanism now comes
    // last.
    SetSASLMechanism(Name, false);
    FSASLMechanismsList.push_back(std::u16string(Name) + u"=" + IntToStr(Value));
}

int32_t TSmtpProtocolClient::GetSASLMechanismPriority(std::u16string_view Name) const {
    for (const std::u16string& entry : FSASLMechanismsList) {
        if (SameText(EntryName(entry), Name)) return static_cast<int32_t>(EntryPriority(entry).value_or(0));
    }
    // An unlisted name and an entry without a readable priority both answer 0; GetSASLMechanism
    // tells them apart.
    return 0;
}

// Picks the highest priority left, again and again, and keeps the names the server announced too,
// in the client's spelling. With DIGEST-MD5=0, CRAM-MD5=5, NTLM=5 the first pass picks CRAM-MD5,
// as 5 > 5 does not move the pick on to NTLM; then come NTLM and DIGEST-MD5.
bool TSmtpProtocolClient::GetCommonSASLMechanisms(std::vector<std::u16string>& Mechanisms) const {
    Mechanisms.clear();
    std::vector<std::u16string> pending = FSASLMechanismsList;
    while (!pending.empty()) {
        // Equal priorities keep the list's order; a priority that is no number never wins over an earlier pick.
        size_t pick = 0;
        for (size_t i = 1; i < pending.size(); ++i) {
            const auto current = EntryPriority(pending[pick]);
            const auto candidate = EntryPriority(pending[i]);
            if (current && candidate && *candidate > *current) pick = i;
        }
        const std::u16string_view name = EntryName(pending[pick]);
        for (const std::u16string& announced : FExtSASLMechanisms) {
            if (SameText(announced, name)) {
                Mechanisms.emplace_back(name);
                break;
            }
        }
        // The name is a view into this entry, so the erase must wait until it has been copied out.
        pending.erase(pending.begin() + pick);
    }
    return !Mechanisms.empty();
}

std::u16string TSmtpProtocolClient::BuildPlainAuthString(bool Short) const {
    const std::string user = CredentialBytes(Username);
    // Identity, user and password, parted by NUL: user "ann" with password "pw" gives ann NUL ann
    // NUL pw, or NUL ann NUL pw when Short. The NUL is appended as a char, since a "\0" literal
    // would count as an empty string and add nothing.
    const std::string message = (Short ? std::string() : user) + '\0' + user + '\0' + CredentialBytes(Password);
    return Widen(Base64Encode(message));
}

void TSmtpProtocolClient::Login() {
    if (AllowAuthentication) Authenticate();
}

// Takes one road only: shared SASL mechanisms, else PLAIN, else LOGIN; a failure on one does not
// lead to the next. Without a user name PLAIN and LOGIN are passed over, and the session may go on
// unauthenticated.
void TSmtpProtocolClient::Authenticate() {
    try {
        std::vector<std::u16string> common;
        const bool haveCommon = FExtSASLLoginSupported && GetCommonSASLMechanisms(common);
        if (haveCommon) {
            AuthenticateSASL(common);
        } else if (FExtAuthPlainSupported && !Username.empty()) {
            try {
                // Naming the command keeps the Base64 credentials out of the error text, which
                // would otherwise quote the whole line.
                SendCmd(u"AUTH PLAIN " + BuildPlainAuthString(false), {235}, u"AUTH PLAIN");
            } catch (const ECommandClientError& first) {
                // The server's reply code when there was one, else the error's own code. It is
                // kept because a failed retry is reported with the first refusal's text and code.
                const int32_t code = first.SupplErrorCode ? first.SupplErrorCode : first.ErrorCode;
                try {
                    SendCmd(u"AUTH PLAIN " + BuildPlainAuthString(true), {235}, u"AUTH PLAIN");
                } catch (const Exception&) {
                    throw ESmtpError(u"User authentication failed: " + first.Message(), kErrorAuthenticationFailed,
                                     code);
                }
            }
        } else if (FExtAuthLoginSupported && !Username.empty()) {
            SendCmd(u"AUTH LOGIN", {334});
            SendCmd(Widen(Base64Encode(CredentialBytes(Username))), {334}, u"AUTH LOGIN");
            SendCmd(Widen(Base64Encode(CredentialBytes(Password))), {235}, u"AUTH LOGIN");
        }
        if (FExtSASLLoginSupported && !FExtAuthPlainSupported && !FExtAuthLoginSupported && !haveCommon) {
            throw ESmtpError(u"No SASL mechanisms supported by both the client and the server",
                             kErrorNoCommonMechanism);
        }
    } catch (const ECommandClientError& error) {
        throw ESmtpError(u"User authentication failed: " + error.Message(), error.ErrorCode, error.SupplErrorCode);
    }
}

void TSmtpProtocolClient::AuthenticateSASL(const std::vector<std::u16string>& Mechanisms) {
    const ESmtpError none(u"No SASL mechanisms supported by both the client and the server", kErrorNoCommonMechanism);
    if (Mechanisms.empty()) throw none;
    std::unique_ptr<TSaslClient> client;
    TSaslSettings settings{.UserName = Username,
                           .Password = Password,
                           .AuthID = Username,
                           .AccessToken = Password,
                           .RequestURI = u"smtp/" + Address(),
                           .UsernameOption = UsernameOption};
    for (const std::u16string& name : Mechanisms) {
        // The names come in priority order; one the library does not know gives null, and the next
        // is tried.
        if ((client = CreateSaslClient(name, settings))) break;
    }
    if (!client) throw none;

    const std::u16string naming = u"AUTH " + std::u16string(client->MechanismName());
    try {
        const std::string initial = client->ProcessChallenge({});
        int16_t code =
            SendCmd(initial.empty() ? naming : naming + u" " + Widen(Base64Encode(initial)), {334, 235}, naming);
        // A 235 alone does not end the loop: until the mechanism is Complete it is handed an empty
        // challenge, so an early success reply does not skip what it still has to check. A 334
        // after Complete is answered with an empty line.
        for (int round = 0; !client->Complete() || code == 334; ++round) {
            if (round == kMostChallenges) {
                throw ESmtpError(u"The server asked too many authentication questions", kErrorTooManyChallenges);
            }
            std::string challenge;
            // Only a reply with a blank behind its 334 carries a challenge; any other, such as an
            // early 235, hands over an empty one.
            if (LastReply().starts_with(u"334 ") && LastReply().size() > 4) {
                challenge = Base64Decode(Narrow(std::u16string_view(LastReply()).substr(4)));
            }
            const std::string response = client->ProcessChallenge(challenge);
            code = SendCmd(Widen(Base64Encode(response)), {334, 235}, naming);
        }
    } catch (const ESaslError&) {
        // The exchange is cancelled so that the session stays in step for QUIT.
        try {
            // No accept codes means that any reply will do, and a failure here is dropped so that
            // the caller sees the ESaslError.
            if (Active()) SendCmd(u"*", {});
        } catch (const Exception&) {
        }
        throw;
    }
}

}  // namespace orn
