// The SMTP reply reader, alone and inside a whole session. The input is the server's side of the connection: the
// byte 0x1E cuts it into the pieces that arrive in one read each. The first byte chooses what the client does: its
// low bit the reply reader alone or a session (greeting, EHLO, STARTTLS, AUTH, MAIL, RCPT, DATA, QUIT), the next the
// use of STARTTLS, the next BDAT. Only the errors of the protocol, the mechanisms and the connection may end a run.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "smtp/smtp_client.h"
#include "tests/support/scripted_transport.h"

namespace orn::fuzz {
namespace {

using test::TDialogue;
using test::TScriptedServer;
using test::TStep;

constexpr size_t kLargestInput = 8192;

TDialogue Script(std::string_view input) {
    TDialogue script;
    for (size_t start = 0; start <= input.size();) {
        const size_t end = std::min(input.find('\x1e', start), input.size());
        script.push_back({TStep::Server, std::string(input.substr(start, end - start))});
        start = end + 1;
    }
    return script;
}

class TReplyReader : public TCommandClient {
public:
    using TCommandClient::TCommandClient;

    void ReadAll() {
        Open();
        // Each reply takes at least four bytes, so the input bounds the loop.
        for (;;) {
            const int16_t code = ReadReply();
            const std::u16string& reply = LastReply();
            Expect(reply.size() >= 4 && reply.back() == u'\n', "a reply is whole lines");
            Expect(code >= 0 && code <= 999 && code == std::stoi(Narrow(reply.substr(0, 3))), "the code leads");
            Expect(FInBuffer.size() <= kLargestInput, "the reader holds a bounded input");
        }
    }
};

void Session(TScriptedServer& server, uint8_t mode) {
    TSmtpProtocolClient client(server.Transport());
    client.SetAddress(u"mail.example.org");
    client.SetOnCertificateValidate([](TTlsSocketClient&, const TX509Certificate&, TCertificateValidity& validity,
                                       TCertificateValidityReason&) { validity = cvOk; });
    client.Username = u"EXAMPLE\\anna";
    client.Password = u"geheim";
    client.UseSSL = mode & 2;
    client.AllowBinaryMode = mode & 4;
    client.SetBinaryChunkSize(1024);
    client.SetSASLMechanismPriority(u"NTLM", mode >> 3 & 3);
    client.DSNOptions = {sdnFailure};
    try {
        client.Open();
        client.Login();
        const TStringList recipients{TStringItem(u"bob@example.org"), TStringItem(u"carl@example.org")};
        client.Send(u"anna@example.org", recipients, ToStringList(u"Subject: Hallo\r\n\r\n.\r\nZeile\r\n"));
        client.Close(false);
    } catch (const ESecurityPackError&) {
        if (client.Active()) client.Close(false);
    }
}

}  // namespace
}  // namespace orn::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orn;
    using namespace orn::fuzz;
    if (size == 0) return 0;
    TScriptedServer server(Script(Bytes(data + 1, size - 1)));
    if (data[0] & 1) {
        Session(server, data[0]);
        return 0;
    }
    TReplyReader reader(server.Transport());
    try {
        reader.ReadAll();
    } catch (const ESecurityPackError&) {
    }
    return 0;
}
