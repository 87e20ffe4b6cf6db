#include "sample_mails.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace orn::bench {
namespace {

constexpr char kHeader[] =
    "Return-Path: <anna.berger@example.org>\r\n"
    "Received: from mail.example.org (mail.example.org [192.0.2.10])\r\n"
    "\tby mx.example.com with ESMTPS id 4F2A1B3C4D; Tue, 29 Dec 2026 09:14:03 +0100\r\n"
    "Message-ID: <20261229091402.4711@mail.example.org>\r\n"
    "Date: Tue, 29 Dec 2026 09:14:02 +0100\r\n"
    "From: =?iso-8859-1?Q?Anna_M=FCller?= <anna.berger@example.org>\r\n"
    "To: Bert Schmidt <bert.schmidt@example.com>, \"Carla Weber\" <carla.weber@example.com>\r\n"
    "Cc: buchhaltung@example.com\r\n"
    "Subject: =?iso-8859-1?Q?Rechnung_Nr._2026-1187_f=FCr_Dezember?=\r\n"
    "MIME-Version: 1.0\r\n"
    "X-Priority: 3 (Normal)\r\n";

// A paragraph of German text with umlauts in ISO-8859-1, about 400 bytes.
constexpr char kParagraph[] =
    "Sehr geehrte Damen und Herren, anbei erhalten Sie die Rechnung f\xfcr die im Dezember erbrachten Leistungen. "
    "Bitte \xfc"
    "berweisen Sie den Betrag innerhalb von vierzehn Tagen auf das unten genannte Konto. Bei R\xfc"
    "ckfragen zur "
    "Abrechnung oder zu einzelnen Positionen stehen wir Ihnen gern zur Verf\xfcgung; unsere Gesch\xe4"
    "ftszeiten sind "
    "montags bis freitags von acht bis siebzehn Uhr. Mit freundlichen Gr\xfc\xdf"
    "en aus der Buchhaltung.";

// Pseudo-random bytes that are the same in every run.
std::string RandomBytes(size_t count, uint64_t seed) {
    std::string bytes(count, '\0');
    uint64_t state = seed * 0x9E3779B97F4A7C15u + 1;
    for (size_t i = 0; i < count; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

void AppendBase64Lines(std::string& out, const std::string& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out.reserve(out.size() + bytes.size() / 57 * 78 + 80);
    for (size_t line = 0; line < bytes.size(); line += 57) {
        const size_t end = std::min(bytes.size(), line + 57);
        for (size_t i = line; i < end; i += 3) {
            const size_t rest = end - i;
            const uint32_t group = static_cast<uint8_t>(bytes[i]) << 16 |
                                   (rest > 1 ? static_cast<uint8_t>(bytes[i + 1]) << 8 : 0) |
                                   (rest > 2 ? static_cast<uint8_t>(bytes[i + 2]) : 0);
            out += kAlphabet[group >> 18];
            out += kAlphabet[group >> 12 & 63];
            out += rest > 1 ? kAlphabet[group >> 6 & 63] : '=';
            out += rest > 2 ? kAlphabet[group & 63] : '=';
        }
        out += "\r\n";
    }
}

// Quoted-printable in lines of at most 76 characters.
void AppendQuotedPrintable(std::string& out, const std::string& text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    size_t column = 0;
    for (const char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        const bool plain = (byte >= 33 && byte <= 126 && byte != '=') || byte == ' ';
        if (c == '\n') {
            out += "\r\n";
            column = 0;
            continue;
        }
        const size_t width = plain ? 1 : 3;
        if (column + width > 75) {
            out += "=\r\n";
            column = 0;
        }
        if (plain) {
            out += c;
        } else {
            out += '=';
            out += kDigits[byte >> 4];
            out += kDigits[byte & 15];
        }
        column += width;
    }
    out += "\r\n";
}

std::string Letter(int paragraphs) {
    std::string text;
    for (int i = 0; i < paragraphs; ++i) text.append(kParagraph).append("\n\n");
    return text;
}

// The message header of a multipart mail and its preamble.
std::string Multipart(std::string_view subtype, std::string_view boundary) {
    std::string mail = kHeader;
    mail.append("Content-Type: multipart/")
        .append(subtype)
        .append("; boundary=\"")
        .append(boundary)
        .append("\"\r\n\r\n");
    mail += "This is a multi-part message in MIME format.\r\n\r\n";
    return mail;
}

void AppendDelimiter(std::string& mail, std::string_view boundary, bool last = false) {
    mail.append("--").append(boundary).append(last ? "--\r\n" : "\r\n");
}

void AppendText(std::string& mail, std::string_view boundary, std::string_view subtype, const std::string& text) {
    AppendDelimiter(mail, boundary);
    mail.append("Content-Type: text/").append(subtype).append("; charset=\"iso-8859-1\"\r\n");
    mail += "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    AppendQuotedPrintable(mail, text);
}

void AppendAttachment(std::string& mail, std::string_view boundary, const std::string& name, const std::string& bytes) {
    AppendDelimiter(mail, boundary);
    mail += "Content-Type: application/octet-stream; name=\"" + name + "\"\r\n";
    mail += "Content-Transfer-Encoding: base64\r\n";
    mail += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n\r\n";
    AppendBase64Lines(mail, bytes);
}

}  // namespace

std::string SmallMail() {
    constexpr std::string_view kBoundary = "----=_alt_0001";
    std::string mail = Multipart("alternative", kBoundary);
    AppendText(mail, kBoundary, "plain", Letter(5));
    std::string html = "<html><body>\n";
    for (int i = 0; i < 5; ++i) html.append("<p>").append(kParagraph).append("</p>\n");
    AppendText(mail, kBoundary, "html", html + "</body></html>\n");
    AppendDelimiter(mail, kBoundary, true);
    return mail;
}

std::string LargeMail(size_t attachmentBytes) {
    constexpr std::string_view kBoundary = "----=_mix_0001";
    std::string mail = Multipart("mixed", kBoundary);
    AppendText(mail, kBoundary, "plain", Letter(2));
    AppendAttachment(mail, kBoundary, "archiv.bin", RandomBytes(attachmentBytes, 1));
    AppendDelimiter(mail, kBoundary, true);
    return mail;
}

std::string ManyPartsMail(size_t parts) {
    constexpr std::string_view kBoundary = "----=_mix_0002";
    std::string mail = Multipart("mixed", kBoundary);
    const std::string text = Letter(2);
    for (size_t i = 0; i < parts; ++i) {
        if (i % 2 == 0) {
            AppendText(mail, kBoundary, "plain", text);
        } else {
            AppendAttachment(mail, kBoundary, "teil" + std::to_string(i) + ".bin", RandomBytes(684, i));
        }
    }
    AppendDelimiter(mail, kBoundary, true);
    return mail;
}

}  // namespace orn::bench
