// Parsing and writing mails in tests.
#pragma once

#include <memory>
#include <string>

#include "mime/message.h"

namespace orn::test {

// With mpoRaiseError a failed parse throws EMimeError; a test that wants the result code has to
// call ParseMessage itself.
inline constexpr TMimeParsingOptions kModelOptions = mpoStoreStream | mpoLoadData | mpoCalcDataSize | mpoRaiseError;

// Lines joined by CR LF.
inline std::string Lines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) text.append(line).append("\r\n");
    return text;
}

inline std::unique_ptr<TMimeMessage> ParseMail(std::string text, TMimeResult* result = nullptr) {
    auto message = std::make_unique<TMimeMessage>(true, u"");
    TAnsiStringMIMEStream source(std::move(text));
    const TMimeResult parsed = message->ParseMessage(&source, u"", u"", kModelOptions);
    if (result) *result = parsed;
    return message;
}

inline std::string WriteMail(TMimeMessage& message, TMimeResult* result = nullptr) {
    TAnsiStringMIMEStream out;
    // With false the mail is built from the message; true would reproduce the parsed source.
    const TMimeResult written = message.AssembleMessage(&out, false);
    if (result) *result = written;
    return out.AnsiData();
}

// The header lines of a written mail, unfolded.
inline std::string HeaderOf(const std::string& mail) {
    // Relies on an empty line after the header. The + 2 keeps the line end of the last field, so
    // tests can search for a line with its CR LF.
    std::string header = mail.substr(0, mail.find("\r\n\r\n") + 2);
    std::string unfolded;
    for (size_t i = 0; i < header.size(); ++i) {
        if (header.compare(i, 3, "\r\n ") == 0 || header.compare(i, 3, "\r\n\t") == 0) {
            // Skips CR here and LF by the loop's own step. The blank or tab behind them stays, so
            // a field folded with a tab shows that tab.
            i += 1;
            continue;
        }
        unfolded += header[i];
    }
    return unfolded;
}

namespace test_detail {
// The raw body of a written header line, widened.
inline std::u16string Body(const std::string& line) {
    // Without a colon npos + 1 is 0 and the whole line is taken.
    std::string body = line.substr(line.find(':') + 1);
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.pop_back();
    return std::u16string(body.begin(), body.end());
}
}  // namespace test_detail

}  // namespace orn::test
