#pragma once

#include <string>

namespace orn::test {

// A request for SendSMTPMail, built as a host builds it and without the library's help. Texts are UTF-8.
struct TSendRequest {
    int Port = 0;
    std::string Mail = "From: anna@example.org\r\nTo: bert@example.com\r\nSubject: Hello\r\n\r\nHello Bert\r\n";
    std::string Host = "127.0.0.1";
    std::string MailAdress = "anna@example.org";
    std::string ProtocolKind = "ums_SMTP";
    std::string TLSMode = "mtmNone";
    bool Authenticate = false;
    std::string Username = {};
    std::string Password = {};            // in the clear
    std::string EncipheredPassword = {};  // sent as it stands in place of Password's cipher text, when not empty
    bool DigestMd5 = false;
    bool CramMd5 = false;
    bool Ntlm = false;

    // For TLoadedDll::Command, or for ToBase64. Also puts the tests' password key into the process environment.
    std::string Json() const;
};

}  // namespace orn::test
