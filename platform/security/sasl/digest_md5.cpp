// RFC 2831, with quality of protection "auth": the server proves in its second challenge that it knows the password
// too, and a server that cannot is refused.
#include <map>
#include <optional>

#include "platform/runtime/base64.h"
#include "platform/runtime/text.h"
#include "platform/security/hash.h"
#include "platform/security/sasl/mechanisms.h"

namespace orn {
namespace {

// The directives of a challenge: name=value or name="quoted value", separated by commas. A name that repeats (realm)
// keeps its first value.
std::map<std::string, std::string> ParseDirectives(std::string_view text) {
    std::map<std::string, std::string> directives;
    size_t i = 0;
    const auto skip = [&] {
        while (i < text.size() &&
               (text[i] == ' ' || text[i] == '\t' || text[i] == ',' || text[i] == '\r' || text[i] == '\n')) {
            ++i;
        }
    };
    for (skip(); i < text.size(); skip()) {
        const size_t equals = text.find('=', i);
        if (equals == std::string_view::npos) {
            throw ESaslError(u"DIGEST-MD5: malformed challenge", kErrorSaslInvalidChallenge);
        }
        std::string name(Trim(text.substr(i, equals - i)));
        for (char& c : name) c = LowCase(c);
        i = equals + 1;
        std::string value;
        if (i < text.size() && text[i] == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
                value += text[i];
            }
            if (i >= text.size()) throw ESaslError(u"DIGEST-MD5: malformed challenge", kErrorSaslInvalidChallenge);
            ++i;
        } else {
            const size_t comma = std::min(text.find(',', i), text.size());
            value = Trim(text.substr(i, comma - i));
            i = comma;
        }
        directives.emplace(std::move(name), std::move(value));
    }
    return directives;
}

std::string Quoted(std::string_view value) {
    std::string text = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\') text += '\\';
        text += c;
    }
    return text + '"';
}

bool ListHas(std::string_view list, std::string_view word) {
    for (size_t start = 0; start <= list.size();) {
        const size_t comma = std::min(list.find(',', start), list.size());
        if (SameText(Trim(list.substr(start, comma - start)), word)) return true;
        start = comma + 1;
    }
    return false;
}

class TDigestMd5Client final : public TScriptedSaslClient {
public:
    explicit TDigestMd5Client(TSaslSettings settings) : TScriptedSaslClient(u"DIGEST-MD5", 3, std::move(settings)) {}

private:
    std::string Respond(size_t step, std::string_view challenge) override {
        if (step == 0) return {};
        if (step == 1) return Answer(challenge);
        CheckServer(challenge);
        return {};
    }

    std::string Answer(std::string_view challenge) {
        const auto directives = ParseDirectives(challenge);
        const auto find = [&](const char* name) -> std::string {
            const auto found = directives.find(name);
            return found == directives.end() ? std::string() : found->second;
        };
        FNonce = find("nonce");
        if (FNonce.empty()) throw ESaslError(u"DIGEST-MD5: the challenge has no nonce", kErrorSaslInvalidChallenge);
        if (!SameText(find("algorithm"), "md5-sess")) {
            throw ESaslError(u"DIGEST-MD5: the challenge asks for an unknown algorithm", kErrorSaslInvalidChallenge);
        }
        if (const std::string qop = find("qop"); !qop.empty() && !ListHas(qop, "auth")) {
            throw ESaslError(u"DIGEST-MD5: the server offers no authentication without a security layer",
                             kErrorSaslInvalidChallenge);
        }
        const bool utf8 = SameText(find("charset"), "utf-8");
        const std::string realm = find("realm");
        // Printable, without the quote and the backslash that would need escaping.
        FClientNonce = Base64Encode(FSettings.NonceSource(12));
        FUri = Narrow(FSettings.RequestURI);

        // With UTF-8 the names travel in it, but each of user name, realm and password is hashed in ISO 8859-1
        // wherever it fits, as the server hashes them.
        const std::string user = utf8 ? Utf8Encode(FSettings.UserName) : Narrow(FSettings.UserName);
        const std::string hashedUser = utf8 ? CredentialBytes(FSettings.UserName) : user;
        const std::string password = utf8 ? CredentialBytes(FSettings.Password) : Narrow(FSettings.Password);
        // The identity to act as goes along only when it is another than the user's own.
        const std::string authzid = FSettings.AuthID.empty() || FSettings.AuthID == FSettings.UserName
                                        ? std::string()
                                        : (utf8 ? CredentialBytes(FSettings.AuthID) : Narrow(FSettings.AuthID));
        const std::optional<std::u16string> wideRealm = utf8 ? TryUtf8Decode(realm) : std::nullopt;
        const std::string hashedRealm = wideRealm ? CredentialBytes(*wideRealm) : realm;
        FSessionKey = Md5(hashedUser + ':' + hashedRealm + ':' + password) + ':' + FNonce + ':' + FClientNonce;
        if (!authzid.empty()) FSessionKey += ':' + authzid;

        std::string response = "username=" + Quoted(user);
        if (directives.contains("realm")) response += ",realm=" + Quoted(realm);
        response += ",nonce=" + Quoted(FNonce) + ",cnonce=" + Quoted(FClientNonce) + ",nc=00000001,qop=auth" +
                    ",digest-uri=" + Quoted(FUri) + ",response=" + Digest("AUTHENTICATE:" + FUri);
        if (utf8) response += ",charset=utf-8";
        if (!authzid.empty()) response += ",authzid=" + Quoted(authzid);
        return response;
    }

    std::string Digest(const std::string& a2) const {
        return HexDigits(Md5(HexDigits(Md5(FSessionKey)) + ':' + FNonce + ":00000001:" + FClientNonce +
                             ":auth:" + HexDigits(Md5(a2))));
    }

    void CheckServer(std::string_view challenge) {
        const auto directives = ParseDirectives(challenge);
        const auto found = directives.find("rspauth");
        if (found == directives.end() || found->second != Digest(':' + FUri)) {
            throw ESaslError(u"DIGEST-MD5: the server could not prove that it knows the password",
                             kErrorSaslServerNotAuthentic);
        }
    }

    std::string FNonce;
    std::string FClientNonce;
    std::string FUri;
    std::string FSessionKey;
};

}  // namespace

std::unique_ptr<TSaslClient> CreateDigestMd5Client(TSaslSettings settings) {
    return std::make_unique<TDigestMd5Client>(std::move(settings));
}

}  // namespace orn
