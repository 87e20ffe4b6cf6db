// A server made of data, for protocol tests and fuzzing.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/security/net/transport.h"

namespace orn::test {

struct TStep {
    enum TKind { Server, Client, Handshake, Stall, HangUp };

    TKind Kind;
    std::string Bytes = {};
};

using TDialogue = std::vector<TStep>;

// A line of the server, which arrives in one read, and a line of the client. Both add the CR LF.
inline TStep S(const std::string& line) { return {TStep::Server, line + "\r\n"}; }
inline TStep C(const std::string& line) { return {TStep::Client, line + "\r\n"}; }
inline const TStep kHandshake{TStep::Handshake};
inline const TStep kStall{TStep::Stall};
inline const TStep kHangUp{TStep::HangUp};

TDialogue operator+(TDialogue first, const TDialogue& second);

// A form for comparing, in which it does not matter how the bytes of one side were cut.
std::string ToText(const TDialogue& dialogue);

// Plays the server's steps of a dialogue whatever the client says, hangs up after the last, and records what happened.
// A client that behaved as expected leaves a record with the dialogue's own text.
class TScriptedServer {
public:
    explicit TScriptedServer(TDialogue script) : FScript(std::move(script)) {}

    // The server must outlive it. Its local host is "localhost.test".
    std::unique_ptr<TTransport> Transport();

    const TDialogue& Record() const { return FRecord; }
    // True while the record grows, which tests of a lack of memory must let it do.
    bool Busy() const { return FBusy; }

    // What the validation of the server's certificate finds.
    TCertificateValidityReason CertificateFaults;
    // Where the client connected to, as "host:port".
    std::string Endpoint;

private:
    class TScriptedTransport;

    void Note(TStep::TKind kind, std::string_view bytes = {});

    TDialogue FScript;
    size_t FNext = 0;
    TDialogue FRecord;
    bool FBusy = false;
};

}  // namespace orn::test
