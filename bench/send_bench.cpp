// SendSMTPMail through the built DLL, as a host calls it, with a 25 MiB attachment to a loopback server, against a
// floor: the least any implementation must do, decoding the request's Base64 once with a table and writing the bytes to
// a socket. Also the heap that the call adds at its peak, and the time for five times the size and the parts.
#include <winsock2.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "measure.h"
#include "sample_mails.h"
#include "tests/support/loaded_dll.h"
#include "tests/support/loopback_smtp_server.h"
#include "tests/support/send_request.h"

using namespace orn;
using namespace orn::bench;
using namespace orn::test;

namespace {

// ---- The heap of the DLL ----

// Every allocation of the DLL goes through its imports of the C run time (operator new too, since libstdc++ is linked
// into it), which are bent to these counters.
std::atomic<int64_t> gLiveBytes{0};
std::atomic<int64_t> gPeakBytes{0};
void*(__cdecl* gMalloc)(size_t);
void*(__cdecl* gCalloc)(size_t, size_t);
void*(__cdecl* gRealloc)(void*, size_t);
void(__cdecl* gFree)(void*);
size_t(__cdecl* gMsize)(void*);
char*(__cdecl* gStrdup)(const char*);

void Count(int64_t bytes) {
    const int64_t live = gLiveBytes += bytes;
    for (int64_t peak = gPeakBytes; live > peak && !gPeakBytes.compare_exchange_weak(peak, live);) {
    }
}

void* __cdecl CountingMalloc(size_t size) {
    void* memory = gMalloc(size);
    if (memory) Count(gMsize(memory));
    return memory;
}

void* __cdecl CountingCalloc(size_t count, size_t size) {
    void* memory = gCalloc(count, size);
    if (memory) Count(gMsize(memory));
    return memory;
}

void* __cdecl CountingRealloc(void* old, size_t size) {
    const int64_t before = old ? gMsize(old) : 0;
    void* memory = gRealloc(old, size);
    if (memory) Count(static_cast<int64_t>(gMsize(memory)) - before);
    if (!memory && size == 0) Count(-before);
    return memory;
}

char* __cdecl CountingStrdup(const char* text) {
    char* copy = gStrdup(text);
    if (copy) Count(gMsize(copy));
    return copy;
}

void __cdecl CountingFree(void* memory) {
    if (memory) Count(-static_cast<int64_t>(gMsize(memory)));
    gFree(memory);
}

// Points the DLL's imports of msvcrt's allocation functions at the counters.
void CountHeapOf(HMODULE module) {
    const HMODULE crt = GetModuleHandleA("msvcrt.dll");
    if (!crt) throw std::runtime_error("msvcrt.dll is not loaded");
    const auto find = [crt](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
            reinterpret_cast<void*>(GetProcAddress(crt, name)));
    };
    find(gMalloc, "malloc");
    find(gCalloc, "calloc");
    find(gRealloc, "realloc");
    find(gFree, "free");
    find(gMsize, "_msize");
    find(gStrdup, "_strdup");
    const struct {
        const char* Name;
        void* Counter;
    } hooks[] = {{"malloc", reinterpret_cast<void*>(&CountingMalloc)},
                 {"calloc", reinterpret_cast<void*>(&CountingCalloc)},
                 {"realloc", reinterpret_cast<void*>(&CountingRealloc)},
                 {"free", reinterpret_cast<void*>(&CountingFree)},
                 {"_strdup", reinterpret_cast<void*>(&CountingStrdup)}};

    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    int bent = 0;
    for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); entry->Name;
         ++entry) {
        if (lstrcmpiA(reinterpret_cast<char*>(base + entry->Name), "msvcrt.dll") != 0) continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const char* name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name;
            for (const auto& hook : hooks) {
                if (lstrcmpA(name, hook.Name) != 0) continue;
                DWORD protection;
                VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection);
                slots->u1.Function = reinterpret_cast<ULONG_PTR>(hook.Counter);
                VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
                if (hook.Counter != reinterpret_cast<void*>(&CountingStrdup)) ++bent;
            }
        }
    }
    // _strdup may be missing; the other four are what the C++ run time allocates through.
    if (bent != 4) throw std::runtime_error("The DLL does not import malloc, calloc, realloc and free from msvcrt");
}

// ---- The floor ----

// A loopback socket whose other end a thread reads and throws away.
class TSink {
public:
    TSink() {
        WSADATA winsock;
        WSAStartup(MAKEWORD(2, 2), &winsock);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int size = sizeof address;
        const SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
        bind(listener, reinterpret_cast<sockaddr*>(&address), size);
        listen(listener, 1);
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        FReader = std::thread([listener] {
            const SOCKET connection = accept(listener, nullptr, nullptr);
            static char buffer[256 * 1024];
            while (recv(connection, buffer, sizeof buffer, 0) > 0) {
            }
            closesocket(connection);
            closesocket(listener);
        });
        FSocket = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("The floor cannot connect to its sink");
        }
    }

    ~TSink() {
        closesocket(FSocket);
        FReader.join();
        WSACleanup();
    }

    void Write(std::string_view bytes) {
        while (!bytes.empty()) {
            const int sent = send(FSocket, bytes.data(), static_cast<int>(std::min<size_t>(bytes.size(), 1 << 20)), 0);
            if (sent <= 0) throw std::runtime_error("The floor's socket failed");
            bytes.remove_prefix(sent);
        }
    }

private:
    SOCKET FSocket;
    std::thread FReader;
};

// Base64 decoding in its simplest table-driven form, skipping what is not of the alphabet (the line breaks).
std::string DecodeWithTable(std::string_view text) {
    static const auto table = [] {
        std::array<int8_t, 256> values;
        values.fill(-1);
        const std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (size_t i = 0; i < alphabet.size(); ++i) values[static_cast<uint8_t>(alphabet[i])] = static_cast<int8_t>(i);
        return values;
    }();
    std::string bytes(text.size() / 4 * 3, '\0');
    size_t size = 0;
    uint32_t group = 0;
    int count = 0;
    for (const char c : text) {
        const int value = table[static_cast<uint8_t>(c)];
        if (value < 0) continue;
        group = group << 6 | value;
        if (++count == 4) {
            bytes[size++] = static_cast<char>(group >> 16);
            bytes[size++] = static_cast<char>(group >> 8);
            bytes[size++] = static_cast<char>(group);
            count = 0;
        }
    }
    if (count >= 2) bytes[size++] = static_cast<char>(group >> (count == 2 ? 4 : 10));
    if (count == 3) bytes[size++] = static_cast<char>(group >> 2);
    bytes.resize(size);
    return bytes;
}

// ---- The send ----

struct TSend {
    size_t MimeSize;
    std::string Request;  // Base64, as the host passes it
};

TSend MakeSend(std::string mail, int port) {
    TSendRequest request;
    request.Port = port;
    request.Mail = std::move(mail);
    return {request.Mail.size(), ToBase64(request.Json())};
}

class TBench {
public:
    TBench() { CountHeapOf(FDll.Handle()); }

    // One call; throws unless the whole mail arrived.
    void Send(const TSend& send) {
        if (ORN_EXPORT(FDll, SendSMTPMail)(send.Request.c_str(), static_cast<int32_t>(send.Request.size())) != ORN_OK) {
            throw std::runtime_error("SendSMTPMail failed");
        }
        const std::vector<TSmtpSession> sessions = FServer.TakeSessions();
        if (sessions.size() != 1 || !sessions[0].DataEnded || sessions[0].DataSize < send.MimeSize) {
            throw std::runtime_error("The server did not get the whole mail");
        }
    }

    // The most heap that one call held beyond what the DLL held before it.
    int64_t PeakHeap(const TSend& send) {
        const int64_t before = gLiveBytes;
        gPeakBytes = before;
        Send(send);
        return gPeakBytes - before;
    }

    static void Floor(const TSend& send) {
        TSink sink;
        sink.Write(DecodeWithTable(send.Request));
    }

    int Port() const { return FServer.Port(); }

private:
    TLoadedDll FDll;
    TLoopbackSmtpServer FServer{TSmtpServerSettings{.KeepData = false}};
};

}  // namespace

int main() {
    try {
        TBench bench;
        const TSend send = MakeSend(LargeMail(25 * kMiB), bench.Port());
        const TComparison times = Compare([&] { bench.Send(send); }, [&] { TBench::Floor(send); }, 5);
        PrintRow("DLL: SendSMTPMail with a 25 MiB attachment", Milliseconds(times.Ours),
                 "floor " + Milliseconds(times.Against), times.Ratio, 6);
        const int64_t peak = bench.PeakHeap(send);
        PrintRow("DLL: peak heap added by that call", Megabytes(peak), "MIME text " + Megabytes(send.MimeSize),
                 static_cast<double>(peak) / send.MimeSize, 6);
        {
            const TSend large = MakeSend(LargeMail(125 * kMiB), bench.Port());
            const TComparison scaling = Compare([&] { bench.Send(large); }, [&] { bench.Send(send); }, 3);
            PrintRow("DLL: 5 x the size: 125 MiB against 25 MiB", Milliseconds(scaling.Ours),
                     Milliseconds(scaling.Against), scaling.Ratio, 6.5);
        }
        const TSend parts = MakeSend(ManyPartsMail(1000), bench.Port());
        const TSend moreParts = MakeSend(ManyPartsMail(5000), bench.Port());
        const TComparison scaling = Compare([&] { bench.Send(moreParts); }, [&] { bench.Send(parts); }, 5);
        PrintRow("DLL: 5 x the parts: 5,000 against 1,000", Milliseconds(scaling.Ours), Milliseconds(scaling.Against),
                 scaling.Ratio, 6.5);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "send_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
