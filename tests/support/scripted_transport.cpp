/*
 * Plays the server's side of a scripted dialogue and records what passes. The transport keeps a
 * reference to its server, which must outlive it and holds the script, the position in it and the
 * record. Sends and handshakes add to the record without moving the script; only a receive does
 * that.
 */
#include "tests/support/scripted_transport.h"

#include "platform/runtime/text.h"

namespace orn::test {

class TScriptedServer::TScriptedTransport final : public TTransport, TX509Certificate {
public:
    explicit TScriptedTransport(TScriptedServer& server) : FServer(server) {}

    void Connect(const std::u16string& host, int32_t port, TTimeout) override {
        FServer.Endpoint = Narrow(host) + ':' + std::to_string(port);
        FConnected = true;
    }

    void StartTls(const std::u16string&, const TCertificateCheck& check, TTimeout) override {
        FServer.Note(TStep::Handshake);
        // The connection counts as down during the check, so a check that throws leaves it down.
        FConnected = false;
        check(*this);
        FConnected = true;
    }

    void Send(std::string_view bytes, TTimeout) override { FServer.Note(TStep::Client, bytes); }

    size_t Receive(std::span<char> buffer, TTimeout) override {
        // A step longer than the buffer is handed out in pieces: 8 bytes into a buffer of 5 arrive
        // as 5, then 3. FUnread views the script's own strings, so the script must not change
        // meanwhile.
        if (FUnread.empty()) FUnread = NextServerBytes();
        const std::string_view piece = FUnread.substr(0, buffer.size());
        FUnread.remove_prefix(piece.size());
        return piece.copy(buffer.data(), buffer.size());
    }

    void Close(bool) noexcept override { FConnected = false; }
    bool Connected() const override { return FConnected; }
    std::u16string LocalHostName() const override { return u"localhost.test"; }

private:
    TCertificateValidityReason Validate(std::u16string_view) const override { return FServer.CertificateFaults; }

    std::string_view NextServerBytes() {
        for (;;) {
            // A script that has run out acts as a hang-up at each further receive.
            const TStep& step = FServer.FNext < FServer.FScript.size() ? FServer.FScript[FServer.FNext++] : kHangUp;
            if (step.Kind == TStep::Client || step.Kind == TStep::Handshake) continue;
            // Noted before the throws below, so stalls and hang-ups reach the record too.
            FServer.Note(step.Kind, step.Bytes);
            if (step.Kind == TStep::Stall) throw ESocketError(u"Connection timeout", kErrorConnectionTimeout);
            if (step.Kind == TStep::HangUp) {
                FConnected = false;
                throw ESocketError(u"Connection lost", kErrorConnectionLost);
            }
            if (!step.Bytes.empty()) return step.Bytes;
        }
    }

    TScriptedServer& FServer;
    std::string_view FUnread;
    bool FConnected = false;
};

std::unique_ptr<TTransport> TScriptedServer::Transport() { return std::make_unique<TScriptedTransport>(*this); }

void TScriptedServer::Note(TStep::TKind kind, std::string_view bytes) {
    FBusy = true;
    FRecord.push_back({kind, std::string(bytes)});
    FBusy = false;
}

TDialogue operator+(TDialogue first, const TDialogue& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::string ToText(const TDialogue& dialogue) {
    constexpr std::string_view kLabels[] = {"S: ", "C: ", "(handshake)\n", "(stall)\n", "(hang-up)\n"};
    std::string text;
    for (size_t i = 0; i < dialogue.size(); ++i) {
        const TStep& step = dialogue[i];
        // Successive steps of one kind share a label, so "a\n" and "b\n" from the server read "S:
        // a\nb\n". kLabels is indexed by Kind and must keep the order of its values.
        if (i == 0 || step.Bytes.empty() || step.Kind != dialogue[i - 1].Kind) text += kLabels[step.Kind];
        text += step.Bytes;
    }
    return text;
}

}  // namespace orn::test
