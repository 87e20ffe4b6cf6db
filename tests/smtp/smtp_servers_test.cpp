// The SMTP client over the real socket transport against the private Postfix of the tests: every TLS mode with every
// mechanism, right and wrong passwords, and certificates that must be refused before anything is sent.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/runtime/win32.h"

#include <wincrypt.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <type_traits>

#include "mail_servers.h"
#include "platform/runtime/stream.h"
#include "platform/runtime/text.h"
#include "platform/security/net/winsock_win32.h"
#include "smtp/smtp_client.h"

namespace orn {
namespace {

using test::Servers;
using test::TrustTestCa;

// A socket of the test's own on the loopback address, at a port that the system chooses and `address` then holds;
// listening unless said otherwise. INVALID_SOCKET when it could not be had.
template <class Address>
SOCKET LoopbackSocket(Address& address, bool listening = true) {
    // The zeroed port is what lets bind choose a free one. Clearing also drops what an earlier
    // call left behind, since TimeOutsAndRefusedConnections passes the same variable twice.
    address = {};
    int family = AF_INET;
    if constexpr (std::is_same_v<Address, sockaddr_in6>) {
        family = address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
    } else {
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    const SOCKET handle = socket(family, SOCK_STREAM, IPPROTO_TCP);
    int size = sizeof(address);
    // The order matters: getsockname can tell the port only after bind has chosen it. It writes
    // the port in network byte order, so callers pass it through ntohs.
    if (bind(handle, reinterpret_cast<sockaddr*>(&address), size) != 0 || (listening && listen(handle, 1) != 0) ||
        getsockname(handle, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        closesocket(handle);
        return INVALID_SOCKET;
    }
    return handle;
}

// Client registers callbacks that hold `this` and fill FSent, so no client may be used after the
// fixture object is gone. GoogleTest makes a new object for each test, but the clients made within
// one test add to the same string.
class SmtpServers : public testing::Test {
protected:
    static void SetUpTestSuite() { TrustTestCa(); }

    // "none" turns UseSSL off, "implicit" turns it on with smImplicit, and any other string, such
    // as "starttls", turns it on with smExplicit. Nothing is connected yet, so a test may still
    // change the address, time-out or callbacks before Open.
    std::unique_ptr<TSmtpProtocolClient> Client(const std::string& mode, int port, const std::string& password) {
        auto client = std::make_unique<TSmtpProtocolClient>(CreateSocketTransport());
        // "localhost" may resolve to ::1 first, where nobody listens; the next address must be tried.
        client->SetAddress(u"localhost");
        client->SetPort(port);
        client->SetSocketTimeout(10000);
        client->Username = Widen(Servers().User);
        client->Password = Widen(password);
        client->Domain = u"example.org";
        client->UseSSL = mode != "none";
        client->SSLMode = mode == "implicit" ? smImplicit : smExplicit;
        // The certificate is checked against the name the client was told to connect to. Only an
        // empty set of faults sets cvOk; otherwise validity stays as the client handed it in and
        // reason carries the faults back.
        client->SetOnCertificateValidate([](TTlsSocketClient& sender, const TX509Certificate& certificate,
                                            TCertificateValidity& validity, TCertificateValidityReason& reason) {
            reason = certificate.Validate(sender.Address());
            if (reason.empty()) validity = cvOk;
        });
        client->SetOnSent([this](TCommandClient&, std::string_view bytes) { FSent.append(bytes); });
        return client;
    }

    std::string FSent;
};

TEST_F(SmtpServers, EveryModeAndMechanism) {
    int mailNumber = 0;
    for (const std::string mode : {"none", "starttls", "implicit"}) {
        for (const std::string mechanism : {"PLAIN", "LOGIN", "CRAM-MD5", "DIGEST-MD5", "NTLM"}) {
            SCOPED_TRACE(mode + " " + mechanism);
            const int port = Servers().Port(mode, mechanism);
            // PLAIN and LOGIN are what the client falls back on, so for these two the SASL
            // mechanisms in its list are switched off. For the other three the list stays whole.
            const bool saslListOnly = mechanism != "PLAIN" && mechanism != "LOGIN";
            const auto setUp = [&](TSmtpProtocolClient& client) {
                if (saslListOnly) return;
                for (const auto name : {u"DIGEST-MD5", u"CRAM-MD5", u"NTLM"}) client.SetSASLMechanism(name, false);
            };

            // The password is not needed before Login, so Open must succeed even here. TLS is
            // already up when it returns, in both TLS modes, which is why SSLActive can be checked
            // in between.
            auto refused = Client(mode, port, "wrong password");
            setUp(*refused);
            refused->Open();
            EXPECT_EQ(refused->SSLActive(), mode != "none");
            EXPECT_THROW(refused->Login(), ESmtpError);
            refused->Close(false);

            auto client = Client(mode, port, Servers().Password);
            setUp(*client);
            const std::string marker = "Mail " + std::to_string(++mailNumber) + " " + mode + " " + mechanism;
            // The body holds what SMTP could damage: a line with a lone dot, which would end the
            // mail if sent unescaped, a line that already starts with two dots, and a bare line
            // feed. The Bcc field names a recipient whom the others must not see.
            const std::string mail =
                "From: anna@example.org\r\nTo: bert@example.com\r\nBcc: carl@example.net\r\n"
                "Subject: " +
                marker + "\r\n\r\nHello\r\n.\r\n..two dots\n" + mode + "\r\n";
            try {
                client->Open();
                client->Login();
                TMemoryStream stream(TSharedBytes{std::string(mail)});
                client->Send(u"anna@example.org", {TStringItem(u"bert@example.com"), TStringItem(u"carl@example.net")},
                             stream);
            } catch (const ESecurityPackError& error) {
                ADD_FAILURE() << Narrow(error.Message()) << " (" << std::hex << error.ErrorCode << ")";
            }
            client->Close(false);
            const std::string arrived = Servers().Arrived(marker);
            // To followed at once by Subject shows that the Bcc line was taken out. The dots come
            // back as they were, and the bare line feed after "..two dots" has become CR LF.
            EXPECT_NE(arrived.find("\r\nFrom: anna@example.org\r\nTo: bert@example.com\r\nSubject: " + marker +
                                   "\r\n\r\nHello\r\n.\r\n..two dots\r\n" + mode + "\r\n"),
                      std::string::npos)
                << arrived;
            EXPECT_EQ(arrived.find("carl@example.net"), std::string::npos);
            if (mode == "none" && mechanism == "PLAIN") {
                EXPECT_NE(FSent.find("AUTH PLAIN"), std::string::npos);
            }
            // Postfix notes in its Received field whether the login came under TLS.
            EXPECT_NE(arrived.find(mode == "none" ? "with ESMTPA" : "with ESMTPSA"), std::string::npos);
            FSent.clear();
        }
    }
}

// Through relays that hand on the server's TLS records one byte at a time, or several of them at once.
TEST_F(SmtpServers, RecordsSplitOrGathered) {
    for (const std::string mode : {"trickle", "burst"}) {
        SCOPED_TRACE(mode);
        auto client = Client("implicit", Servers().Port("relay", mode), Servers().Password);
        for (const auto name : {u"DIGEST-MD5", u"CRAM-MD5", u"NTLM"}) client->SetSASLMechanism(name, false);
        const std::string marker = "Relayed " + mode;
        // A TLS record carries at most 16384 bytes of plain text, so the 100000 bytes of this body
        // need at least seven.
        TMemoryStream stream(TSharedBytes{"From: anna@example.org\r\nSubject: " + marker + "\r\n\r\n" +
                                          std::string(100000, 'x') + "\r\n"});
        try {
            client->Open();
            client->Login();
            client->Send(u"anna@example.org", {TStringItem(u"bert@example.com")}, stream);
            client->Close(false);
        } catch (const ESecurityPackError& error) {
            ADD_FAILURE() << Narrow(error.Message()) << " (" << std::hex << error.ErrorCode << ")";
        }
        EXPECT_NE(Servers().Arrived(marker).find(std::string(100000, 'x') + "\r\n"), std::string::npos);
    }
}

// A server that speaks nothing newer than TLS 1.1 gets no connection, though its certificate is good.
TEST_F(SmtpServers, TlsOlderThan12IsRefused) {
    auto client = Client("implicit", Servers().Port("relay", "old-tls"), Servers().Password);
    try {
        client->Open();
        ADD_FAILURE() << "connected";
    } catch (const ESocketError& error) {
        EXPECT_EQ(error.ErrorCode, kErrorTlsFailure) << Narrow(error.Message());
    }
    // With implicit TLS the handshake precedes the first SMTP command, so not even an EHLO may
    // have reached the callback.
    EXPECT_TRUE(FSent.empty());
    EXPECT_FALSE(client->Active());
}

TEST_F(SmtpServers, BadCertificatesAreRefusedBeforeAnythingIsSent) {
    const std::map<std::string, TCertificateFault> faults = {
        {"unknown-ca", vrUnknownCA}, {"wrong-host", vrIdentityMismatch}, {"expired", vrOutsideValidityPeriod}};
    for (const auto& [name, fault] : faults) {
        SCOPED_TRACE(name);
        auto client = Client("implicit", Servers().Port("fault", name), Servers().Password);
        TCertificateValidityReason seen;
        // This replaces the callback set by Client, in order to keep a copy of the faults in seen.
        // Had it not run, seen would be empty and the check for the fault below would fail.
        client->SetOnCertificateValidate([&](TTlsSocketClient& sender, const TX509Certificate& certificate,
                                             TCertificateValidity& validity, TCertificateValidityReason& reason) {
            reason = seen = certificate.Validate(sender.Address());
            if (reason.empty()) validity = cvOk;
        });
        try {
            client->Open();
            client->Login();
            ADD_FAILURE() << "accepted";
        } catch (const ESocketError& error) {
            EXPECT_EQ(error.ErrorCode, kErrorCertificateRefused);
        }
        EXPECT_TRUE(seen.contains(fault));
        EXPECT_TRUE(FSent.empty());
        EXPECT_FALSE(client->Active());
    }
}

TEST_F(SmtpServers, TimeOutsAndRefusedConnections) {
    // A listener that never speaks.
    sockaddr_in address;
    const SOCKET silent = LoopbackSocket(address);
    ASSERT_NE(silent, INVALID_SOCKET);
    const int port = ntohs(address.sin_port);

    // The system completes the TCP connection from the listener's queue, though accept is never
    // called. The client then waits for data: for the greeting in "none", for the server's half of
    // the handshake in "implicit".
    for (const std::string mode : {"none", "implicit"}) {
        auto client = Client(mode, port, "x");
        client->SetAddress(u"127.0.0.1");
        client->SetSocketTimeout(1000);
        const auto start = std::chrono::steady_clock::now();
        try {
            client->Open();
            ADD_FAILURE() << "connected";
        } catch (const ESocketError& error) {
            EXPECT_EQ(error.ErrorCode, kErrorConnectionTimeout) << Narrow(error.Message());
        }
        // Five seconds leave room above the time-out of 1000 ms, yet lie below the 10000 ms that
        // Client sets, so a time-out that was not taken over would show.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }

    // A peer that takes no more bytes: the send ends within the time-out too. The listener's queue is full by now.
    const SOCKET deaf = LoopbackSocket(address);
    ASSERT_NE(deaf, INVALID_SOCKET);
    const auto transport = CreateSocketTransport();
    transport->Connect(u"127.0.0.1", ntohs(address.sin_port), TTimeout(1000));
    const auto start = std::chrono::steady_clock::now();
    try {
        // 64 << 20 is 67108864 bytes, far more than the socket buffers take up while nobody reads,
        // so Send has to wait.
        transport->Send(std::string(64 << 20, 'x'), TTimeout(1000));
        ADD_FAILURE() << "all sent";
    } catch (const ESocketError& error) {
        EXPECT_EQ(error.ErrorCode, kErrorConnectionTimeout) << Narrow(error.Message());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    transport->Close(true);
    closesocket(deaf);
    // The last part needs this port closed. The number in port was read before address was reused
    // for the deaf listener, so it still names this one, where the next connection is refused.
    closesocket(silent);

    auto client = Client("none", port, "x");
    client->SetAddress(u"127.0.0.1");
    try {
        client->Open();
        ADD_FAILURE() << "connected";
    } catch (const ESocketError& error) {
        EXPECT_EQ(error.ErrorCode, kErrorCannotConnect) << Narrow(error.Message());
    }
}

// A host name whose first address does not answer: the next is tried. Here "localhost" names 127.0.0.1 alone, so the
// resolver's list is made by hand: ::1 on a port where nobody listens, then 127.0.0.1 where somebody does.
TEST_F(SmtpServers, EachAddressIsTriedInTurn) {
    sockaddr_in6 nobody;
    const SOCKET closed = LoopbackSocket(nobody, false);
    ASSERT_NE(closed, INVALID_SOCKET);
    // Closing the socket frees the port but leaves its number in nobody, so a connection there
    // finds no listener.
    closesocket(closed);

    sockaddr_in somebody;
    const SOCKET listener = LoopbackSocket(somebody);
    ASSERT_NE(listener, INVALID_SOCKET);

    ADDRINFOW second{}, first{};
    second.ai_family = AF_INET;
    second.ai_addrlen = sizeof(somebody);
    second.ai_addr = reinterpret_cast<sockaddr*>(&somebody);
    first.ai_family = AF_INET6;
    first.ai_addrlen = sizeof(nobody);
    first.ai_addr = reinterpret_cast<sockaddr*>(&nobody);
    first.ai_next = &second;
    for (ADDRINFOW* address : {&first, &second}) {
        address->ai_socktype = SOCK_STREAM;
        address->ai_protocol = IPPROTO_TCP;
    }
    TWinsockConnection connection;
    try {
        connection.Connect(&first, TTimeout(5000), u"both");
    } catch (const ESocketError& error) {
        ADD_FAILURE() << Narrow(error.Message());
    }
    EXPECT_TRUE(connection.Open());
    connection.Close();

    // Cut down to the dead address, the list must now fail, which shows that the success above
    // came from the second address.
    first.ai_next = nullptr;
    try {
        connection.Connect(&first, TTimeout(5000), u"nobody");
        ADD_FAILURE() << "connected";
    } catch (const ESocketError& error) {
        EXPECT_EQ(error.ErrorCode, kErrorCannotConnect);
    }
    closesocket(listener);
}

// A greeting over IPv6, from a listener of the test's own on ::1.
TEST_F(SmtpServers, Ipv6) {
    sockaddr_in6 address;
    const SOCKET listener = LoopbackSocket(address);
    ASSERT_NE(listener, INVALID_SOCKET);
    std::string heard;
    std::thread server([&] {
        const SOCKET connection = accept(listener, nullptr, nullptr);
        // Each reply is followed by one read: 220 draws EHLO, 250 draws QUIT, and after 221 the
        // client closes, so recv returns 0 and the loop ends.
        for (const char* reply : {"220 six\r\n", "250 ok\r\n", "221 bye\r\n"}) {
            send(connection, reply, static_cast<int>(strlen(reply)), 0);
            char line[256];
            const int count = recv(connection, line, sizeof(line), 0);
            if (count <= 0) break;
            heard.append(line, count);
        }
        closesocket(connection);
    });
    auto client = Client("none", ntohs(address.sin6_port), "x");
    client->SetAddress(u"::1");
    client->Domain = u"example.org";
    // The exception must not leave the test here, since destroying a thread that was not joined
    // ends the program.
    try {
        client->Open();
        client->Close(false);
    } catch (const ESecurityPackError& error) {
        ADD_FAILURE() << Narrow(error.Message());
    }
    // The thread writes heard without a lock, so it may be read only after the join. The listener
    // too must stay open until then.
    server.join();
    closesocket(listener);
    EXPECT_EQ(heard, "EHLO example.org\r\nQUIT\r\n");
}

}  // namespace
}  // namespace orn
