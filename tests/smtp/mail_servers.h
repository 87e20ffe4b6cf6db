// The private Postfix that ./dev test starts for these tests: its listeners, its user, and the mail it accepted.
#pragma once

#include <windows.h>

#include <wincrypt.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/send_request.h"

namespace orn::test {

// What the fixture wrote, and where the mail that Postfix accepted arrives.
class TServers {
public:
    TServers() {
        const char* folder = std::getenv("ORN_MAIL_SERVERS");
        if (!folder) throw std::runtime_error("ORN_MAIL_SERVERS names no folder");
        FFolder = std::string("Z:") + folder;
        std::ifstream list(FFolder + "/servers.txt");
        for (std::string line; std::getline(list, line);) {
            std::istringstream words(line);
            std::string kind, name, port;
            words >> kind >> name >> port;
            if (kind == "user") User = name;
            if (kind == "password") Password = name;
            if (!port.empty()) FPorts[kind + " " + name] = std::stoi(port);
        }
    }

    int Port(const std::string& kind, const std::string& name) const { return FPorts.at(kind + " " + name); }
    std::string File(const std::string& name) const { return FFolder + "/" + name; }

    // The mail that holds `marker`, once it has arrived.
    std::string Arrived(const std::string& marker) const { return Find(marker, ".eml"); }
    // What Python's email package read in the mail whose summary holds `marker` (see mail_servers.py), the mail, the
    // envelope that Postfix handed on (the MAIL line and the RCPT lines, one a line), and the addresses that Python
    // read in each address field.
    struct TArrival {
        std::string Summary, Mail, Envelope, People;
    };
    TArrival ArrivalOf(const std::string& marker) const {
        const std::string summary = Find(marker, ".summary");
        if (summary.empty()) return {};
        const std::string name = "mail/" + std::to_string(FFound);
        return {summary, Read(name + ".eml"), Read(name + ".envelope"), Read(name + ".people")};
    }

    // Postfix's log lines of one listener, as "postfix/KIND-NAME/...".
    std::vector<std::string> ListenerLog(const std::string& kind, const std::string& name) const {
        std::ifstream file(File("maillog"));
        std::vector<std::string> lines;
        const std::string tag = " postfix/" + kind + "-" + name + "/";
        for (std::string line; std::getline(file, line);) {
            if (line.find(tag) != std::string::npos) lines.push_back(line);
        }
        return lines;
    }

    std::string User, Password;

private:
    std::string Find(const std::string& marker, const std::string& extension) const {
        for (int attempt = 0; attempt < 100; ++attempt) {
            for (int n = 1; n < 1000; ++n) {
                // Written before the mail itself, which tells that both are complete.
                if (!std::ifstream(File("mail/" + std::to_string(n) + ".eml"))) break;
                const std::string text = Read("mail/" + std::to_string(n) + extension);
                if (text.find(marker) != std::string::npos) {
                    FFound = n;
                    return text;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }

    std::string Read(const std::string& name) const {
        std::ifstream file(File(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    std::string FFolder;
    mutable int FFound = 0;
    std::map<std::string, int> FPorts;
};

inline const TServers& Servers() {
    static const TServers servers;
    return servers;
}

// A request that logs in as the servers' user at the listener of that kind and name, by the host name that its
// certificate names.
inline TSendRequest LoginRequest(const std::string& kind, const std::string& name) {
    TSendRequest request;
    request.Host = "localhost";
    request.Port = Servers().Port(kind, name);
    request.Authenticate = true;
    request.Username = Servers().User;
    request.Password = Servers().Password;
    return request;
}

// The test CA joins the user's Root store of this Wine prefix, which belongs to this test program alone.
inline void TrustTestCa() {
    std::ifstream file(Servers().File("ca.pem"));
    const std::string pem((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    DWORD size = 0;
    CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr);
    std::string der(size, '\0');
    ASSERT_TRUE(CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, reinterpret_cast<BYTE*>(der.data()),
                                     &size, nullptr, nullptr));
    const HCERTSTORE root = CertOpenSystemStoreW(0, L"ROOT");
    ASSERT_TRUE(root);
    EXPECT_TRUE(CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                                 size, CERT_STORE_ADD_REPLACE_EXISTING, nullptr));
    CertCloseStore(root, 0);
}

}  // namespace orn::test
