// What a send costs the host's process: running out of memory at any allocation of SendSMTPMail gives -1 and sends
// nothing, and a thousand sends leave no memory, handles or sockets behind. A build of the library whose operators new
// and delete count, and fail the allocation that a test names, walks the failure over a whole send.
#include <winsock2.h>

#include <gmock/gmock.h>

#include "tests/support/loaded_dll.h"
#include "tests/support/loopback_smtp_server.h"
#include "tests/support/send_request.h"

namespace orn::test {
namespace {

// Everything fixed, so that each send puts the same bytes on the wire.
constexpr char kMail[] =
    "From: Anna <anna@example.org>\r\nTo: bert@example.com, Carl <carl@example.net>\r\nSubject: "
    "=?utf-8?Q?Gr=C3=BC=C3=9Fe?=\r\n"
    "Date: Tue, 1 Dec 2026 10:00:00 +0100\r\nMessage-ID: <1@example.org>\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=b1\r\n\r\n--b1\r\nContent-Type: text/plain; charset=utf-8\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n\r\nHallo Bert, gr=C3=BC=C3=9F dich.\r\n.\r\n--b1\r\n"
    "Content-Type: application/pdf\r\nContent-Disposition: attachment; filename*=utf-8''R%C3%A4chnung.pdf\r\n"
    "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQKJcOkw7zDtsOfCg==\r\n--b1--\r\n";

class TCountingLibrary {
public:
    TCountingLibrary()
        : FailAllocations(FDll.Find<void (*)(long, long)>("OrnTestFailAllocations")),
          Allocations(FDll.Find<long (*)()>("OrnTestAllocations")),
          HeldBlocks(FDll.Find<long (*)()>("OrnTestHeldBlocks")) {}

    int Send(const std::string& json) const {
        const int result = FDll.Command("SendSMTPMail", json);
        ORN_EXPORT(FDll, DeleteDLLMessages)();
        return result;
    }

private:
    const TLoadedDll FDll{ORNMAIL_FAILING_NEW_DLL};

public:
    void (*const FailAllocations)(long first, long count);
    long (*const Allocations)();
    long (*const HeldBlocks)();
};

std::string Request(const TLoopbackSmtpServer& server) {
    TSendRequest request;
    request.Port = server.Port();
    request.Mail = kMail;
    request.Authenticate = true;
    request.Username = "anna";
    request.Password = "Sesam-0815";
    return request.Json();
}

TEST(SendResources, RunningOutOfMemoryAnywhereFailsTheSendAndSendsNothing) {
    const TCountingLibrary library;
    TLoopbackSmtpServer server;
    const std::string json = Request(server);
    // The first sends make what lives as long as the library: the logger, Winsock, the tables of the charsets; the
    // first failure makes the list of the DLL messages.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(library.Send(json), ORN_OK);
    library.FailAllocations(1, 1);
    ASSERT_EQ(library.Send(json), ORN_FAILED);
    const std::vector<TSmtpSession> first = server.TakeSessions();
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(first[0].Data, first[1].Data);

    library.FailAllocations(0, 0);
    ASSERT_EQ(library.Send(json), ORN_OK);
    const long count = library.Allocations();
    server.TakeSessions();
    ASSERT_GT(count, 100);
    long held = library.HeldBlocks();

    // One allocation fails, or every one from there on, as when the memory has run out for good.
    for (const long failing : {1L, count}) {
        for (long number = 1; number <= count; ++number) {
            const std::string trace = "allocation " + std::to_string(number) + " of " + std::to_string(failing);
            library.FailAllocations(number, failing);
            const int result = library.Send(json);
            library.FailAllocations(0, 0);
            EXPECT_EQ(result, ORN_FAILED) << trace;
            // A session that the client left before its greeting may be reported with the next one.
            for (const TSmtpSession& session : server.TakeSessions()) {
                // A mail on the wire is whole: the server took it before the client could learn of that or say
                // goodbye, and the send fails all the same.
                if (session.DataEnded) {
                    EXPECT_EQ(session.Data, first[0].Data) << trace;
                }
            }
            EXPECT_EQ(library.HeldBlocks(), held) << trace << " left a block behind";
            held = library.HeldBlocks();
        }
    }
    std::printf("A send makes %ld allocations; failing any of them fails the send\n", count);
}

TEST(SendResources, AThousandSendsLeaveNothingBehind) {
    const TCountingLibrary library;
    TLoopbackSmtpServer server({.KeepData = false});
    const std::string json = Request(server);
    // Counted and summed by hand: Wine answers GetProcessHandleCount and the private bytes of GetProcessMemoryInfo
    // with 0. A socket is a handle too.
    auto handles = [] {
        DWORD count = 0, flags = 0;
        for (uintptr_t value = 4; value < 0x10000; value += 4) {
            if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
        }
        return count;
    };
    auto privateBytes = [] {
        SIZE_T total = 0;
        MEMORY_BASIC_INFORMATION region{};
        for (auto* address = static_cast<char*>(nullptr);
             VirtualQuery(address, &region, sizeof region) == sizeof region;
             address = static_cast<char*>(region.BaseAddress) + region.RegionSize) {
            if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
            if (static_cast<char*>(region.BaseAddress) + region.RegionSize < address) break;
        }
        return total;
    };
    for (int i = 0; i < 20; ++i) ASSERT_EQ(library.Send(json), ORN_OK);
    server.TakeSessions();
    const long heldBefore = library.HeldBlocks();
    const DWORD handlesBefore = handles();
    const SIZE_T bytesBefore = privateBytes();

    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(library.Send(json), ORN_OK);
        // One at a time, as the server serves them, so that none is pending when the counts are taken.
        ASSERT_EQ(server.TakeSessions().size(), 1u);
    }
    const long heldAfter = library.HeldBlocks();
    const DWORD handlesAfter = handles();
    const SIZE_T bytesAfter = privateBytes();
    std::printf("after 1,000 sends: blocks held %ld -> %ld, handles %lu -> %lu, private bytes %lu -> %lu\n", heldBefore,
                heldAfter, handlesBefore, handlesAfter, static_cast<unsigned long>(bytesBefore),
                static_cast<unsigned long>(bytesAfter));
    EXPECT_EQ(heldAfter, heldBefore);
    // Wine's own threads open and close a handle now and then; a leak of one handle in a send would be 1,000.
    EXPECT_LE(handlesAfter, handlesBefore + 3);
    // The heap may keep what it once took; a leak of one block of a send would be 1,000 blocks.
    EXPECT_LT(bytesAfter, bytesBefore + 512 * 1024);
    EXPECT_GT(handlesBefore, 0u) << "the handle count is measured";
}

}  // namespace
}  // namespace orn::test
