/*
 * Checks how a mail's body is split into parts, what a part holds after parsing, and how parts are
 * labelled, encoded and written. The usual path is parse, inspect, write and parse again, so that
 * errors of the reader and of the writer both show. The Message tests build or change mails
 * through TMimeMessage, where attaching data can turn a single part into a multipart. The
 * PartHandlers tests plug their own handlers into the events of parsing and writing; the list of
 * handler classes is shared by the program, so a test that adds a class also removes it.
 */
#include <gtest/gtest.h>

#include "mime/header_text.h"
#include "mime_support.h"
#include "platform/runtime/text.h"

namespace orn {
namespace {

using test::HeaderOf;
using test::Lines;
using test::ParseMail;
using test::WriteMail;

// Builds a mail whose boundary is b. The empty last header line ends the header, so the body
// starts with the preamble or the first delimiter. Each entry gets a CR LF; a case that must end
// without one appends its last line by hand.
std::string Multipart(std::initializer_list<std::string_view> body) {
    std::string mail =
        Lines({"From: a@x.de", "To: b@x.de", "MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"b\"", ""});
    return mail + Lines(body);
}

TEST(PartParsing, FindsTheStructure) {
    // Lines below pick cases 6 to 9 by index, so new cases belong at the end. A delimiter is --b
    // at the start of a line with nothing but blanks or the closing dashes behind it: --bx, ---b
    // and x--b are text. A body with no delimiter still counts as one part, and an unclosed list
    // keeps the parts read so far.
    const struct {
        const char* name;
        std::string mail;
        int parts;
    } cases[] = {
        {"no preamble", Multipart({"--b", "Content-Type: text/plain", "", "one", "--b--"}), 1},
        {"blanks after the delimiter", Multipart({"--b \t", "", "one", "--b", "", "two", "--b--"}), 2},
        {"not a delimiter", Multipart({"--bx", "", "one", "--b", "", "two", "--b--"}), 1},
        {"closing delimiter at the very end", Multipart({"--b", "", "one"}) + "--b--", 1},
        {"unclosed keeps its parts", Multipart({"--b", "", "one", "--b", "", "two"}), 2},
        {"no delimiter at all", Multipart({"just text"}), 1},
        {"LF line ends",
         "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\none\n--b\n\ntwo\n--b--\n", 2},
        {"CR line ends",
         "Content-Type: multipart/mixed; boundary=b\r\r--b\rContent-Type: text/plain\r\rone\r--b\r\rtwo\r--b--\r", 2},
        {"a delimiter right behind an empty header", Multipart({"--b", "", "--b", "", "two", "--b--"}), 2},
        {"a boundary that looks like an encoded word",
         Lines({"Content-Type: multipart/mixed; boundary=\"=?b1?=\"", "", "--=?b1?=", "", "one", "--=?b1?=", "", "two",
                "--=?b1?=--"}),
         2},
        {"dashes that start no delimiter", Multipart({"--b", "", "-- ", "---b", "x--b", "--b", "", "two", "--b--"}), 2},
    };
    for (const auto& c : cases) {
        TMimeResult result = -1;
        auto message = ParseMail(c.mail, &result);
        EXPECT_EQ(result, 0) << c.name;
        ASSERT_TRUE(message->MainPart()->IsMultipart()) << c.name;
        EXPECT_EQ(message->MainPart()->PartsCount(), c.parts) << c.name;
        // Written and read again, the structure stays.
        auto back = ParseMail(WriteMail(*message));
        EXPECT_EQ(back->MainPart()->PartsCount(), c.parts) << c.name;
    }
    for (const int lineEnds : {6, 7}) {
        auto message = ParseMail(cases[lineEnds].mail);
        std::u16string text;
        message->MainPart()->GetPart(0)->GetText(text);
        // The line end in front of a delimiter belongs to the delimiter, whatever its kind, so the
        // text is "one" without it.
        EXPECT_EQ(text, u"one") << cases[lineEnds].name;
    }
    // A boundary is written as it stands, not as an encoded word that readers would take literally.
    EXPECT_NE(WriteMail(*ParseMail(cases[9].mail)).find("boundary=\"=?b1?=\""), std::string::npos);
    // A part whose header block is followed by the next delimiter at once is empty.
    auto empty = ParseMail(cases[8].mail);
    // The line end before the second delimiter has already served to end the header. Counting it
    // to the delimiter as well would give a body of -2 bytes, so the length has to stop at 0.
    EXPECT_EQ(empty->MainPart()->GetPart(0)->DataSize(), 0);
    EXPECT_EQ(empty->MainPart()->GetPart(0)->BodyLen(), 0);
    std::u16string second;
    empty->MainPart()->GetPart(1)->GetText(second);
    EXPECT_EQ(second, u"two");
}

// In a digest a part without Content-Type is a mail (RFC 2046, 5.1.5); elsewhere it is plain text.
TEST(PartParsing, DigestPartsWithoutTypeAreMails) {
    const auto mail = [](std::string_view subtype) {
        return Lines({"From: a@x.de", "MIME-Version: 1.0",
                      "Content-Type: multipart/" + std::string(subtype) + "; boundary=\"d\"", "", "--d", "",
                      "From: c@x.de", "Subject: Eins", "", "Erster Text", "--d", "Content-Type: text/plain", "",
                      "typed", "--d--"});
    };
    auto digest = ParseMail(mail("digest"));
    TMimePart* first = digest->MainPart()->GetPart(0);
    EXPECT_FALSE(first->IsText());
    EXPECT_EQ(first->ContentType(), u"message");
    EXPECT_EQ(first->ContentSubtype(), u"rfc822");
    EXPECT_TRUE(digest->MainPart()->GetPart(1)->IsText());
    const std::string written = WriteMail(*digest);
    EXPECT_NE(written.find("--d\r\nContent-Type: message/rfc822\r\nContent-Transfer-Encoding: 7bit\r\n\r\n"
                           "From: c@x.de\r\nSubject: Eins\r\n\r\nErster Text\r\n"),
              std::string::npos)
        << written;
    auto mixed = ParseMail(mail("mixed"));
    EXPECT_TRUE(mixed->MainPart()->GetPart(0)->IsText());
}

TEST(PartParsing, OptionsDecideWhatAPartHolds) {
    const std::string mail = Multipart({"--b", "Content-Type: text/plain; charset=utf-8",
                                        "Content-Transfer-Encoding: quoted-printable", "", "Gr=C3=BC=C3=9Fe", "--b--"});
    // The body has 15 characters, which is what BodyLen gives. Decoded they are 7 bytes of UTF-8,
    // as ü and ß take two each; converted, the five characters take 10 bytes at two each. With no
    // option at all the getter still answers 7, so it works the size out when asked.
    const struct {
        const char* name;
        TMimeParsingOptions options;
        int32_t dataSize;  // as the getter answers it
        bool stream;       // the part keeps its source stream
    } cases[] = {
        {"decoded and converted", mpoLoadData | mpoStoreStream, 10, true},
        {"raw with delayed decoding", mpoLoadData | mpoDelayDataDecode, 7, false},
        {"only measured", mpoCalcDataSize, 7, false},
        {"nothing", 0, 7, false},
    };
    for (const auto& c : cases) {
        TMimeMessage message(true, u"");
        TAnsiStringMIMEStream source(mail);
        ASSERT_EQ(message.ParseMessage(&source, u"", u"", c.options), 0) << c.name;
        TMimePart* part = message.MainPart()->GetPart(0);
        ASSERT_NE(part, nullptr) << c.name;
        EXPECT_EQ(part->DelayedData(), (c.options & mpoDelayDataDecode) != 0) << c.name;
        EXPECT_EQ(part->DataSize(), c.dataSize) << c.name;
        EXPECT_EQ(part->Stream() != nullptr, c.stream) << c.name;
        EXPECT_EQ(part->StreamPosBegin() >= 0, c.stream) << c.name;
        EXPECT_EQ(part->BodyLen(), 15) << c.name;
        // Whatever was held, the text reads the same, and the mail is written the same.
        std::u16string text;
        part->GetText(text);
        EXPECT_EQ(text, u"Grüße") << c.name;
        auto back = ParseMail(WriteMail(message));
        back->MainPart()->GetPart(0)->GetText(text);
        EXPECT_EQ(text, u"Grüße") << c.name;
    }
}

TEST(PartParsing, DelimiterAtTheEdgeOfA64KiBBlockIsFound) {
    // Counted from the start of the part's body, the seven bytes CR LF --b CR LF end one byte
    // before the 64 KiB mark for 65528, cross it for 65530, begin on it for 65536, and cross the
    // second mark, 131072, for 131066.
    for (size_t size : {65528u, 65530u, 65536u, 131066u}) {
        const std::string mail = Lines({"Content-Type: multipart/mixed; boundary=b", "", "--b",
                                        "Content-Type: application/octet-stream", ""}) +
                                 std::string(size, 'z') + Lines({"", "--b", "", "second", "--b--"});
        auto message = ParseMail(mail);
        ASSERT_EQ(message->MainPart()->PartsCount(), 2) << size;
        EXPECT_EQ(message->MainPart()->GetPart(0)->Data().size(), size);
    }
}

TEST(PartParsing, UnclosedInnerMultipartEndsAtTheEnclosingDelimiter) {
    // The inner list has no closing delimiter of its own. The outer delimiter must end both the
    // inner text and the inner list, or the sibling would be read as part of the inner one.
    auto message = ParseMail(
        Lines({"Content-Type: multipart/mixed; boundary=\"outer\"", "", "--outer",
               "Content-Type: multipart/alternative; boundary=\"inner\"", "", "--inner", "Content-Type: text/plain", "",
               "inner", "--outer", "Content-Type: application/octet-stream", "", "sibling", "--outer--"}));
    TMimePart* main = message->MainPart();
    ASSERT_EQ(main->PartsCount(), 2);
    EXPECT_EQ(main->GetPart(0)->PartsCount(), 1);
    EXPECT_EQ(std::string(main->GetPart(1)->Data().View()), "sibling");
    // Written again, the inner list is closed.
    const std::string mail = WriteMail(*message);
    EXPECT_NE(mail.find("--inner--"), std::string::npos);
}

TEST(PartParsing, NestingBeyondAHundredLevelsFails) {
    // 99 levels pass and 101 fail, on either side of the limit. No level is closed, which parsing
    // accepts.
    for (int depth : {99, 101}) {
        std::string mail;
        for (int i = 0; i < depth; ++i)
            mail += Lines({"Content-Type: multipart/mixed; boundary=\"d" + std::to_string(i) + "\"", "",
                           "--d" + std::to_string(i)});
        mail += Lines({"Content-Type: text/plain", "", "x"});
        auto message = std::make_unique<TMimeMessage>(true, u"");
        TAnsiStringMIMEStream source(mail);
        // Called here and not through ParseMail, whose options would throw; without mpoRaiseError
        // the failure comes back as 8. The second call below gets a new stream, as this one has
        // been read.
        const TMimeResult result = message->ParseMessage(&source, u"", u"", mpoLoadData);
        EXPECT_EQ(result, depth > 100 ? 8 : 0) << depth;
        if (depth > 100) {
            TAnsiStringMIMEStream again(mail);
            EXPECT_THROW(message->ParseMessage(&again, u"", u"", mpoLoadData | mpoRaiseError), EMimeError);
        }
    }
}

TEST(PartWriting, BodiesKeepTheirBytesAndLabels) {
    // Five parts, each with its own rule: 0 names its charset and keeps it, 1 has 8-bit text
    // without a charset, 2 names an unknown charset, 3 an unknown transfer encoding, and 4 is an
    // attached mail, whose content only gets a 7bit label.
    const std::string mail = Multipart({"--b",
                                        "Content-Type: text/csv; charset=windows-1252",
                                        "Content-Disposition: attachment; filename=a.csv",
                                        "",
                                        "Stra\xDF"
                                        "e",
                                        "--b",
                                        "Content-Type: text/plain",
                                        "Content-Transfer-Encoding: 8bit",
                                        "",
                                        "Gr\xFC\xDF"
                                        "e",
                                        "--b",
                                        "Content-Type: text/plain; charset=x-unknown",
                                        "",
                                        "\xE4\xF6",
                                        "--b",
                                        "Content-Type: application/x-u",
                                        "Content-Transfer-Encoding: x-uuencode",
                                        "",
                                        "begin 644 u",
                                        "end",
                                        "--b",
                                        "Content-Type: message/rfc822",
                                        "",
                                        "Subject: inner",
                                        "",
                                        "inner body",
                                        "--b--"});
    auto message = ParseMail(mail);
    TMimeResult result = -1;
    const std::string written = WriteMail(*message, &result);
    EXPECT_EQ(result, 0);
    // Gr, FC, DF, e is no valid UTF-8, so the part that named no charset is labelled windows-1252
    // and its bytes stay as they were.
    EXPECT_NE(written.find("Content-Type: text/plain; charset=windows-1252\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                           "Gr\xFC\xDF"
                           "e"),
              std::string::npos)
        << written;
    auto back = ParseMail(written);
    const auto charsetOf = [&](int index) {
        return back->MainPart()->GetPart(index)->HeaderContentTypeField()->GetParamValue(u"charset");
    };
    EXPECT_EQ(charsetOf(0), u"windows-1252");
    EXPECT_EQ(std::string(back->MainPart()->GetPart(0)->Data().View()),
              "Stra\xDF"
              "e");
    EXPECT_EQ(charsetOf(2), u"x-unknown");
    // The original bytes E4 F6, not a conversion of them.
    EXPECT_NE(written.find("charset=x-unknown\r\nContent-Transfer-Encoding: base64\r\n\r\n5PY=\r\n"),
              std::string::npos);
    EXPECT_NE(written.find("Content-Transfer-Encoding: x-uuencode\r\n\r\nbegin 644 u\r\nend"), std::string::npos);
    EXPECT_NE(written.find("Content-Type: message/rfc822\r\nContent-Transfer-Encoding: 7bit\r\n\r\nSubject: inner"),
              std::string::npos)
        << written;
    std::u16string text;
    message->MainPart()->GetPart(1)->GetText(text);
    EXPECT_EQ(text, u"Grüße");
}

TEST(PartWriting, TransferEncodingKeepsWhatSmtpCanCarry) {
    const std::string longLine(1500, 'x');
    // 7bit and 8bit both need lines of at most 998 bytes, no NUL and no lone CR or LF. Data that
    // break this are encoded, as quoted-printable when few bytes need an escape, else as base64,
    // as with E4 F6 FC E4 F6, where all five would. Under 7bit, 8-bit bytes pass only with the
    // extended options. The mail standard forbids encoding attached mails and multiparts, so they
    // get 7bit, 8bit or, for the line of 1500, binary, and a lone LF in an attached mail becomes
    // CR LF.
    const struct {
        const char* name;
        std::string type, label, data;
        TMimeExtendedOptions options;
        std::string expected;
        std::string readBack = "";  // the data read back, when not the data written
    } cases[] = {
        {"clean 7bit", "application/x-a", "7bit", "abc\r\ndef", kAllExtendedOptions, "7bit"},
        {"8-bit bytes pass when asked", "application/x-a", "7bit", "\xE4\r\n", kAllExtendedOptions, "7bit"},
        {"8-bit bytes under 7bit", "application/x-a", "7bit", "\xE4\xF6\xFC\xE4\xF6", 0, "base64"},
        {"a line too long for 7bit", "application/x-a", "7bit", longLine, kAllExtendedOptions, "quoted-printable"},
        {"a lone LF under 8bit", "application/x-a", "8bit", "line one\nline two", kAllExtendedOptions,
         "quoted-printable"},
        {"NUL under 8bit", "application/x-a", "8bit", std::string("\x00\x01\xFF\xFE", 4), 0, "base64"},
        {"clean 8bit", "application/x-a", "8bit", "\xE4\r\n", 0, "8bit"},
        {"an attached mail is not encoded anew", "message/rfc822", "", "Subject: a\r\n\r\n\xE4", 0, "8bit"},
        {"nor under a 7bit label", "message/rfc822", "7bit", "Subject: a\r\n\r\n\xE4", 0, "8bit"},
        {"an attached mail gets CR LF line ends", "message/rfc822", "8bit", "Subject: a\n\nb\n", 0, "8bit",
         "Subject: a\r\n\r\nb\r\n"},
        {"an attached mail with a long line is binary", "message/rfc822", "", "Subject: a\r\n\r\n" + longLine, 0,
         "binary"},
        {"a multipart body without boundary is not encoded anew", "multipart/mixed", "", "--x\r\nabc\r\n", 0, "7bit"},
        {"an unknown encoding keeps its label", "application/x-a", "x-uuencode", "begin 644 a\r\n", 0, "x-uuencode"},
    };
    for (const auto& c : cases) {
        TMimeMessage message(std::make_unique<TMimeMultipart>(), u"");
        message.ExtendedOptions = c.options;
        auto part = std::make_unique<TMimePart>(&message, nullptr);
        part->SetContentType(GetContentMainType(Widen(c.type)), true);
        part->SetContentSubtype(GetContentSubType(Widen(c.type)), true);
        if (!c.label.empty()) part->SetContentTransferEncoding(Widen(c.label), true);
        part->SetData(TSharedBytes(std::string(c.data)));
        TMimePart* added = message.MainPart()->AddPart(std::move(part));
        // This first writing is done for its effect: it stores the encoding it chose in the part,
        // which the next line reads. The second one below starts from that stored label and must
        // still give back the same data.
        WriteMail(message);
        EXPECT_EQ(Narrow(added->ContentTransferEncoding()), c.expected) << c.name;
        auto back = ParseMail(WriteMail(message));
        EXPECT_EQ(std::string(back->MainPart()->GetPart(0)->Data().View()), c.readBack.empty() ? c.data : c.readBack)
            << c.name;
    }
}

TEST(PartWriting, SignedBodiesAreWrittenByteForByte) {
    // A signature covers exact bytes. The runs of blanks, above all those at the line end, are
    // what rewriting or encoding the text would change; the whole block, with its inner
    // delimiters, has to be found again.
    const std::string signedBody =
        Lines({"--s", "Content-Type: text/plain", "", "Signed   text  ", "--s",
               "Content-Type: application/pkcs7-signature", "Content-Transfer-Encoding: base64", "", "AAAA", "--s--"});
    auto message = ParseMail(
        Multipart({"--b", "Content-Type: multipart/signed; protocol=\"application/pkcs7-signature\"; boundary=s", ""}) +
        signedBody + Lines({"--b--"}));
    EXPECT_NE(WriteMail(*message).find(signedBody), std::string::npos);
}

TEST(PartWriting, TextPartGetsCharsetAndEncoding) {
    TMimeMessage message(true, u"");
    auto part = std::make_unique<TMimeTextPart>(&message, nullptr);
    part->SetText(u"Hello");
    message.SetMainPart(std::move(part));
    const std::string mail = WriteMail(message);
    // HeaderOf removes the line break of a folded field but leaves the tab, hence the tab between
    // the type and the charset.
    EXPECT_NE(HeaderOf(mail).find("Content-Type: text/plain;\tcharset=iso-8859-1\r\n"), std::string::npos) << mail;
    EXPECT_NE(mail.find("Content-Transfer-Encoding: 7bit\r\n\r\nHello"), std::string::npos) << mail;
    EXPECT_TRUE(mail.ends_with("Hello"));
    // Text outside the charset goes out as UTF-8, labelled so.
    message.MainPart()->SetText(u"5 € 😀");
    TMimeResult result = -1;
    const std::string euro = WriteMail(message, &result);
    EXPECT_EQ(result, 0);
    EXPECT_NE(euro.find("charset=utf-8"), std::string::npos) << euro;
    std::u16string back;
    ParseMail(euro)->MainPart()->GetText(back);
    EXPECT_EQ(back, u"5 € 😀");
}

// 8-bit text that names no charset is read and labelled in the one it is in: UTF-8 where it is valid UTF-8, else
// the ANSI code page's (windows-1252 here). Text that names its charset keeps it.
TEST(PartWriting, UnlabelledEightBitTextIsLabelledInItsOwnCharset) {
    // The byte 80 is € in windows-1252 but not in iso-8859-1, so it tells the two charsets apart.
    // The literals are split where the next letter, e or c, would be taken into the hex escape.
    const std::string ansi =
        "Gr\xFC\xDF"
        "e aus K\xF6ln, 5 \x80 pro St\xFC"
        "ck";
    const std::string utf8 =
        "Gr\xC3\xBC\xC3\x9F"
        "e aus K\xC3\xB6ln, 5 \xE2\x82\xAC pro St\xC3\xBC"
        "ck";
    const std::u16string text = u"Grüße aus Köln, 5 € pro Stück";
    const struct {
        const char* name;
        std::string mail;
        const char* charset;  // of the text part once written
        int part;             // the text part's index in a multipart, -1 for the main part
    } cases[] = {
        {"a mail without MIME labels", Lines({"Subject: Rechnung", "", ansi}), "windows-1252", -1},
        {"text/plain without charset", Lines({"Content-Type: text/plain", "", ansi}), "windows-1252", -1},
        {"valid UTF-8", Lines({"Content-Type: text/plain", "Content-Transfer-Encoding: 8bit", "", utf8}), "utf-8", -1},
        {"a part without header", Multipart({"--b", "", ansi, "--b--"}), "windows-1252", 0},
        {"a named charset stays", Lines({"Content-Type: text/plain; charset=iso-8859-15", "", ansi}), "iso-8859-15",
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto message = ParseMail(c.mail);
        TMimePart* part = c.part < 0 ? message->MainPart() : message->MainPart()->GetPart(c.part);
        std::u16string read;
        part->GetText(read);
        // In iso-8859-15 the byte 80 is not €, so this case cannot give the same text; only its
        // label is checked.
        if (std::string_view(c.charset) != "iso-8859-15") {
            // The text of a main part ends with the CR LF of the last line, which the reference
            // text does not have, so only the front is compared.
            EXPECT_EQ(read.substr(0, text.size()), text);
        }
        TMimeResult result = -1;
        const std::string written = WriteMail(*message, &result);
        EXPECT_EQ(result, 0);
        auto back = ParseMail(written);
        TMimePart* again = c.part < 0 ? back->MainPart() : back->MainPart()->GetPart(c.part);
        ASSERT_TRUE(again->HeaderContentTypeField()) << written;
        EXPECT_EQ(Narrow(again->HeaderContentTypeField()->GetParamValue(u"charset")), c.charset) << written;
    }
    // Raw 8-bit header text is read the same way.
    EXPECT_EQ(ParseMail(Lines({"Subject: " + ansi, "", "x"}))->Subject(), text);
    EXPECT_EQ(ParseMail(Lines({"Subject: " + utf8, "", "x"}))->Subject(), text);
}

TEST(PartWriting, LongTextKeepsItsCharactersAndGetsCrLfLineEnds) {
    // Pieces that end the text's conversion blocks at every kind of place: inside CR LF, between the halves of a
    // surrogate pair, at lone line ends.
    std::u16string text, expected;
    // The two tables run in parallel: canonical[k] is what pieces[k] must become, with a lone LF
    // or CR turned into CR LF. A piece changed in one has to be changed in the other.
    const std::u16string pieces[] = {u"Grüße ", u"\r\n", u"😀", u"a\nb", u"c\rd", u"€", u"xyz"};
    const std::u16string canonical[] = {u"Grüße ", u"\r\n", u"😀", u"a\r\nb", u"c\r\nd", u"€", u"xyz"};
    for (size_t i = 0; text.size() < 70000; ++i) {
        // i * 7 % 5 gives 0 to 4 and i % 3 gives 0 to 2, so the sum stays within the seven pieces.
        // For i = 4 it is 28 % 5 + 4 % 3 = 3 + 1 = 4, the piece with the lone CR. The order
        // repeats after 15 steps.
        text += pieces[i * 7 % 5 + i % 3];
        expected += canonical[i * 7 % 5 + i % 3];
    }
    // The last two charsets lack the emoji, yet the text must come back whole, so the writer has
    // to leave them for one that holds it.
    for (const char16_t* charset : {u"utf-8", u"iso-8859-15", u"us-ascii"}) {
        TMimeMessage message(true, u"");
        auto part = std::make_unique<TMimeTextPart>(&message, nullptr);
        part->SetText(text);
        message.SetMainPart(std::move(part));
        message.Charset = charset;
        TMimeResult result = -1;
        auto back = ParseMail(WriteMail(message, &result));
        EXPECT_EQ(result, 0);
        std::u16string read;
        back->MainPart()->GetText(read);
        // Compared with == inside EXPECT_TRUE so that a failure prints the two lengths and not
        // some 70000 characters twice.
        EXPECT_TRUE(read == expected) << Narrow(charset) << " " << read.size() << " " << expected.size();
    }
}

TEST(PartWriting, MultipartWithoutChildrenIsClosed) {
    TMimeMessage message(std::make_unique<TMimeMultipart>(), u"");
    const std::string mail = WriteMail(message);
    // The cast holds because the message was built on a TMimeMultipart. With no children only the
    // closing delimiter follows the preamble, so a reader still finds the end of the list.
    const std::u16string boundary = static_cast<TMimeMultipart*>(message.MainPart())->Boundary();
    EXPECT_TRUE(boundary.starts_with(u"----=_NextPart_"));
    EXPECT_TRUE(mail.ends_with("This is a multi-part message in MIME format.\r\n--" + Narrow(boundary) + "--\r\n"))
        << mail;
}

TEST(PartWriting, SourceIsReproducedByteForByte) {
    const std::string mail = Multipart({"preamble", "--b", "Content-Type: text/plain", "", "one", "--b--"});
    auto message = ParseMail(mail);
    TAnsiStringMIMEStream out;
    EXPECT_EQ(message->AssembleMessage(&out, true), 0);
    EXPECT_EQ(out.AnsiData(), mail);
}

TEST(Message, DefaultsAndAccessors) {
    TMimeMessage message(true, u"");
    TMimeHeader* header = message.MainPart()->Header();
    const char16_t* names[] = {u"Content-Type", u"MIME-Version", u"X-Mailer", u"Date", u"Message-ID"};
    ASSERT_EQ(header->FieldsCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(header->GetField(i)->Name(), names[i]);
    EXPECT_EQ(header->GetField(u"X-Mailer")->Value(), u"Orn MailDLL, version: 16.0.327.0");
    EXPECT_EQ(message.MessageID().size(), 27u);
    EXPECT_EQ(message.Priority(), mpNormal);
    // The priority follows the field: normal while X-Priority is absent, high for a value that has
    // a comment behind its number.
    message.SetCustomHeader(u"X-Priority", u"2 (High)");
    EXPECT_EQ(message.Priority(), mpHigh);
    // SetMessageID adds the angle brackets and MessageID takes them off, so the field and the
    // getter differ.
    message.SetMessageID(u"abc@x");
    EXPECT_EQ(header->GetField(u"Message-ID")->Value(), u"<abc@x>");
    EXPECT_EQ(message.MessageID(), u"abc@x");
    // The receipt is asked for before From has an address, yet the written field carries that
    // address, so it is filled in later, at the latest when the mail is written.
    message.SetRequestReadReceipt(true);
    message.From()->AddAddress(u"", u"me@x.de");
    message.To_()->AddAddress(u"", u"you@x.de");
    const std::string mail = WriteMail(message);
    EXPECT_TRUE(mail.starts_with("From: me@x.de\r\nTo: you@x.de\r\nDisposition-Notification-To: me@x.de\r\n")) << mail;
    TDateTime date;
    EXPECT_TRUE(message.GetDate(date));
}

TEST(Message, AttachDataMakesAMultipartAndKeepsTheMessageFields) {
    TMimeMessage message(true, u"");
    message.SetSubject(u"Betreff");
    message.From()->AddAddress(u"", u"me@x.de");
    // Attaching to a message with a single text part makes a multipart/mixed of it: the text
    // becomes part 0, the attachment comes behind it, and Subject and From stay with the message.
    // MainPart is therefore fetched after the call.
    TMimePart* attachment = message.AttachData(u"application/pdf", u"a.pdf", TSharedBytes(std::string("%PDF")), 0, 4);
    ASSERT_NE(attachment, nullptr);
    TMimePart* main = message.MainPart();
    ASSERT_TRUE(main->IsMultipart());
    EXPECT_EQ(main->HeaderContentTypeField()->Value(), u"multipart/mixed");
    EXPECT_EQ(main->GetPart(0)->HeaderContentTypeField()->Value(), u"text/plain");
    EXPECT_EQ(message.Subject(), u"Betreff");
    EXPECT_EQ(message.AttachmentsCount(), 1);
    auto back = ParseMail(WriteMail(message));
    ASSERT_EQ(back->AttachmentsCount(), 1);
    EXPECT_EQ(back->GetAttachment(0)->FileName(), u"a.pdf");
    EXPECT_EQ(std::string(back->GetAttachment(0)->Data().View()), "%PDF");
    EXPECT_EQ(back->From()->GetAddress(0)->Address(), u"me@x.de");
}

TEST(Message, AttachDataLeavesTheFormerContentItsOwnFields) {
    auto message = ParseMail(Lines(
        {"From: a@x.de", "Subject: nur ein PDF", "MIME-Version: 1.0", "Content-Type: application/pdf; name=a.pdf",
         "Content-Disposition: attachment; filename=a.pdf", "Content-Transfer-Encoding: base64", "", "JVBERg=="}));
    message->AttachData(u"text/plain", u"b.txt", TSharedBytes(std::string("b")), 0, 1);
    TMimePart* main = message->MainPart();
    // The base64 label and the attachment disposition describe the PDF and have to move down with
    // it. Left on the main part they would label the new multipart, which by the mail standard may
    // not be base64.
    EXPECT_EQ(main->HeaderContentTransferEncodingField(), nullptr);
    EXPECT_EQ(main->HeaderContentDispositionField(), nullptr);
    auto back = ParseMail(WriteMail(*message));
    ASSERT_EQ(back->AttachmentsCount(), 2);
    EXPECT_EQ(back->GetAttachment(0)->FileName(), u"a.pdf");
    EXPECT_EQ(std::string(back->GetAttachment(0)->Data().View()), "%PDF");
    EXPECT_EQ(back->Subject(), u"nur ein PDF");
}

TEST(Message, HeaderWithoutEmptyLineOrFinalLineEnd) {
    auto truncated = ParseMail("From: a@x.de\r\nSubject: last line");
    EXPECT_EQ(truncated->Subject(), u"last line");
    auto bodyAfterGarbage = ParseMail("Subject: s\r\nno header line\r\nmore");
    EXPECT_EQ(bodyAfterGarbage->Subject(), u"s");
    std::u16string text;
    bodyAfterGarbage->MainPart()->GetText(text);
    EXPECT_EQ(text, u"no header line\r\nmore");
    // The header ends at the first line that is no field, also when an empty line comes later.
    const struct {
        std::string mail;
        std::u16string subject, body;
    } ends[] = {
        {Lines({"From: a@x.de", "Subject: s", "Hello there, no blank line", "", "World"}), u"s",
         u"Hello there, no blank line\r\n\r\nWorld\r\n"},
        {Lines({"From sender@x.de Mon Jan  4 10:00:00 2021", "Subject: mbox", "", "body"}), u"mbox", u"body\r\n"},
        {Lines({"Subject : spaced", "", "x"}), u"spaced", u"x\r\n"},
        {Lines({"Subject: s", "X-N\xE4me: 1", "", "x"}), u"s", u"X-N\u00E4me: 1\r\n\r\nx\r\n"},
    };
    for (const auto& e : ends) {
        auto message = ParseMail(e.mail);
        EXPECT_EQ(message->Subject(), e.subject);
        message->MainPart()->GetText(text);
        EXPECT_EQ(text, e.body) << Narrow(e.subject);
    }
    auto inPart =
        ParseMail(Multipart({"--b", "Content-Type: text/plain", "first line of text", "", "second", "--b--"}));
    inPart->MainPart()->GetPart(0)->GetText(text);
    EXPECT_EQ(text, u"first line of text\r\n\r\nsecond");
    // Lines that end in a lone CR, as old mail programs wrote them.
    auto carriageReturns = ParseMail("Subject: s\rX-A: b\r\rbody\rmore");
    EXPECT_EQ(carriageReturns->GetHeaderFieldValue(u"X-A"), u"b");
    carriageReturns->MainPart()->GetText(text);
    // Reading leaves the lone CR in the body as it is; it is the writing of text that turns it
    // into CR LF.
    EXPECT_EQ(text, u"body\rmore");
}

TEST(Message, WithoutMainPartNothingIsWritten) {
    TMimeMessage message(true, u"");
    // Takes the main part away; writing then returns 3 and leaves the stream empty.
    message.Clear(true);
    TAnsiStringMIMEStream out;
    EXPECT_EQ(message.AssembleMessage(&out, false), 3);
    EXPECT_EQ(out.Size(), 0);
    // A mail without MIME-Version gets one with the labels the writer gives its body.
    const std::string labelled = WriteMail(*ParseMail(Lines({"From: a@x.de", "Subject: s", "",
                                                             "Gr\xFC\xDF"
                                                             "e"})));
    EXPECT_NE(HeaderOf(labelled).find("MIME-Version: 1.0\r\n"), std::string::npos) << labelled;
    auto plain = ParseMail("no header at all");
    std::u16string text;
    plain->MainPart()->GetText(text);
    EXPECT_EQ(text, u"no header at all");
}

}  // namespace
}  // namespace orn

namespace orn {
namespace {

// A handler that counts the events it is asked about and takes over the body of application/x-test parts.
struct TCountingHandler : TMimePartHandler {
    // Static because the factory makes the handlers and the part holds them, so the test has no
    // object of its own to ask. The counts are not reset, hence the checks for more than 0.
    static inline int parseEvents = 0;
    static inline int assembleEvents = 0;
    static inline std::u16string attachEncoding;
    TMimeResult OnParseEvent(TStream*, std::u16string_view, std::u16string_view, std::u16string_view,
                             TMimeParsingOptions, bool, bool, bool, int32_t, int32_t, bool& WantData, bool&) override {
        ++parseEvents;
        WantData = true;
        return 0;
    }
    TMimeResult OnAssembleEvent(TStream*, std::u16string_view, THeaderEncoding, std::u16string_view,
                                std::u16string_view AttachEncoding, int32_t, int32_t, std::u16string_view, bool&,
                                bool&) override {
        ++assembleEvents;
        attachEncoding = AttachEncoding;
        return 0;
    }
};

// The content-type test answers for application/x-test alone; the null stands where the body
// classes below have their test. The last function makes the handler and ignores its argument.
const TMimePartHandlerClass kCountingClass{
    u"TCountingHandler", u"Counting",
    [](std::u16string_view type, TMimeHeaderField*, TMimeHeader*) { return type == u"application/x-test"; }, nullptr,
    [](std::shared_ptr<void>) -> std::unique_ptr<TMimePartHandler> { return std::make_unique<TCountingHandler>(); }};

// A handler whose writing fails.
struct TFailingHandler : TMimePartHandler {
    TMimeResult OnAssembleEvent(TStream*, std::u16string_view, THeaderEncoding, std::u16string_view,
                                std::u16string_view, int32_t, int32_t, std::u16string_view, bool&, bool&) override {
        throw EMimeError(u"cannot write");
    }
};

TEST(PartHandlers, AFailedWritingLeavesNothingInTheDestination) {
    TMimeMessage message(std::make_unique<TMimeMultipart>(), u"");
    // On a multipart each SetData adds a part, so there are two; the first can be written before
    // the second one's handler throws.
    message.MainPart()->SetData(TSharedBytes(std::string("first")));
    message.MainPart()->SetData(TSharedBytes(std::string("second")));
    message.MainPart()->GetPart(1)->SetMessagePartHandler(std::make_unique<TFailingHandler>());
    TAnsiStringMIMEStream out(std::string("kept"));
    // Goes behind the text already there, as when a mail is appended to a stream.
    out.Seek(0, soEnd);
    EXPECT_THROW(message.AssembleMessage(&out, false), EMimeError);
    // Neither the header nor the first part may remain: what was there before the call is all
    // there is.
    EXPECT_EQ(out.AnsiData(), "kept");
    // A failed writing costs the message its main part, so it cannot simply be written again.
    EXPECT_EQ(message.MainPart(), nullptr);
}

// Body handlers: the first unsets itself when it sees the body, the second keeps it.
struct TDecliningHandler : TMimePartHandler {
    TMimeResult OnParseEvent(TStream*, std::u16string_view, std::u16string_view, std::u16string_view,
                             TMimeParsingOptions, bool, bool, bool, int32_t Event, int32_t, bool&, bool&) override {
        // The handler leaves its part from inside its own event, so nothing after this call uses
        // the object.
        if (Event == 10) MessagePart()->SetMessageBodyPartHandler(nullptr);
        return 0;
    }
};
struct TKeepingHandler : TMimePartHandler {};

// There is no content-type test, and the body test answers true for any part, so this class and
// the next both claim any body.
const TMimePartHandlerClass kDecliningClass{
    u"TDecliningHandler", u"Declining", nullptr, [](TMimePart*, std::shared_ptr<void>&) { return true; },
    [](std::shared_ptr<void>) -> std::unique_ptr<TMimePartHandler> { return std::make_unique<TDecliningHandler>(); }};
const TMimePartHandlerClass kKeepingClass{
    u"TKeepingHandler", u"Keeping", nullptr, [](TMimePart*, std::shared_ptr<void>&) { return true; },
    [](std::shared_ptr<void>) -> std::unique_ptr<TMimePartHandler> { return std::make_unique<TKeepingHandler>(); }};

TEST(PartHandlers, ABodyHandlerThatUnsetsItselfLetsTheNextClassTakeTheBody) {
    // Classes are asked in the order they were added: the declining one has to come first, or the
    // keeping one would take the body at once.
    MimePartHandlers().AddHandler(&kDecliningClass);
    MimePartHandlers().AddHandler(&kKeepingClass);
    auto message = test::ParseMail(test::Lines({"Content-Type: application/octet-stream", "", "body"}));
    // Both go out before the check. The handler already made stays with its part, and mails parsed
    // later are not offered to these classes.
    MimePartHandlers().RemoveHandler(&kDecliningClass);
    MimePartHandlers().RemoveHandler(&kKeepingClass);
    EXPECT_NE(dynamic_cast<TKeepingHandler*>(message->MainPart()->MessageBodyPartHandler()), nullptr);
}

TEST(PartHandlers, RegisteredClassesAreAskedAndRemovedOnesAreNot) {
    const std::string mail = test::Lines({"Content-Type: application/x-test", "", "body"});
    MimePartHandlers().AddHandler(&kCountingClass);
    auto message = test::ParseMail(mail);
    ASSERT_NE(message->MainPart()->MessagePartHandler(), nullptr);
    EXPECT_GT(TCountingHandler::parseEvents, 0);
    test::WriteMail(*message);
    EXPECT_GT(TCountingHandler::assembleEvents, 0);
    EXPECT_EQ(TCountingHandler::attachEncoding, u"base64");
    MimePartHandlers().RemoveHandler(&kCountingClass);
    EXPECT_EQ(test::ParseMail(mail)->MainPart()->MessagePartHandler(), nullptr);
    TMimePartHandler plain;
    plain.SetInternalError();
    EXPECT_EQ(plain.ErrorText(), u"MessagePartHandler \"TMimePartHandler\" internal error");
}

}  // namespace
}  // namespace orn
