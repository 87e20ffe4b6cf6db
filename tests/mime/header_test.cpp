/*
 * Checks how header fields come through parsing and writing. Most tests build a mail with Lines or
 * set up a message, compare the decoded values, then write the mail with WriteMail and search its
 * text or parse it once more. Two views are kept apart: Value is the decoded text, while the
 * written header shows encoding, quoting and folding. Fields can be written as they came, so some
 * tests set a value first to reach the encoder. The last tests call the header routines,
 * ReadHeaderBlock and TMimeHeader without a message.
 */
#include <gtest/gtest.h>

#include "mime/header.h"
#include "mime/header_text.h"
#include "mime_support.h"
#include "platform/runtime/text.h"

namespace orn {
namespace {

using test::HeaderOf;
using test::Lines;
using test::ParseMail;
using test::WriteMail;

// A header line as read back and as written again.
struct TRoundTrip {
    const char* fault;
    std::string mail;
    std::u16string field;    // a field whose decoded value is checked
    std::u16string value;    // its value after parsing
    std::string written;     // a piece of the written header (unfolded)
    std::string notWritten;  // what must not appear
};

TEST(HeaderText, FieldsSurviveParsingAndWriting) {
    // Where written or notWritten is empty, that check is left out. In the split-character case
    // =C3 ends one word and =BC begins the next; they are ü only if the bytes are joined before
    // conversion. The decoded CR LF stays in the value, but must not reach the written header as a
    // line end, or Bcc: would start a field of its own. CR LF, LF and a lone CR all end a line,
    // and writing turns them into CR LF.
    const TRoundTrip cases[] = {
        {"free text keeps its blanks", Lines({"Subject: Rechnung Nr. 5 vom 3. Mai", "", "x"}), u"Subject",
         u"Rechnung Nr. 5 vom 3. Mai", "Subject: Rechnung Nr. 5 vom 3. Mai\r\n", ""},
        {"an unterminated quote is kept", Lines({"Subject: Angebot 27\" Monitor", "", "x"}), u"Subject",
         u"Angebot 27\" Monitor", "Subject: Angebot 27\" Monitor\r\n", ""},
        {"other free text as it stands", Lines({"Keywords: a . b @ c; d=e", "", "x"}), u"Keywords", u"a . b @ c; d=e",
         "Keywords: a . b @ c; d=e\r\n", ""},
        {"a URL is no parameter list", Lines({"List-Unsubscribe: <https://x.de/u;id=1>", "", "x"}), u"List-Unsubscribe",
         u"<https://x.de/u;id=1>", "List-Unsubscribe: <https://x.de/u;id=1>\r\n", ""},
        {"a comment is not the encoding", Lines({"Content-Transfer-Encoding: 8bit (old)", "", "x"}),
         u"Content-Transfer-Encoding", u"8bit", "", ""},
        {"a word longer than any line",
         Lines({"Subject: =?utf-8?Q?" +
                    [] {
                        std::string q;
                        for (int i = 0; i < 300; ++i) q += "=C3=BC";
                        return q;
                    }() +
                    "?=",
                "", "x"}),
         u"Subject", std::u16string(300, u'ü'), "", "=?utf-8?Q?=C3=BC=C3=BC"},
        {"adjacent words join a split character", Lines({"Subject: =?utf-8?Q?Gr=C3?= =?utf-8?Q?=BC=C3=9Fe?=", "", "x"}),
         u"Subject", u"Grüße", "", ""},
        {"decoded line breaks become blanks", Lines({"Subject: =?utf-8?Q?a=0D=0ABcc:_x@y.de?=", "", "x"}), u"Subject",
         u"a\r\nBcc: x@y.de", "", "\r\nBcc:"},
        {"LF line ends", "Subject: lf\nX-A: b\n\nbody", u"X-A", u"b", "X-A: b\r\n", ""},
        {"raw UTF-8 with a broken byte",
         Lines({"Subject: Gr\xC3\xBC\xC3\x9F"
                "e \xFF K\xC3\xB6ln",
                "", "x"}),
         u"Subject", u"Grüße \uFFFD Köln", "", ""},
        {"raw Latin-1",
         Lines({"Subject: Gr\xFC\xDF"
                "e",
                "", "x"}),
         u"Subject", u"Grüße", "", ""},
        {"a quoted item", Lines({"Content-ID: \"<id1>\"", "", "x"}), u"Content-ID", u"<id1>",
         "Content-ID: \"<id1>\"\r\n", ""},
        {"quoted free text", Lines({"Keywords: \"a b\"", "", "x"}), u"Keywords", u"\"a b\"", "Keywords: \"a b\"\r\n",
         ""},
        {"a lone CR ends a line", "Subject: cr\rX-A: b\r\n\r\nbody", u"X-A", u"b", "Subject: cr\r\nX-A: b\r\n", ""},
        {"folded lines keep their blanks", Lines({"Subject: a", "\tb  c", "", "x"}), u"Subject", u"a\tb  c",
         "Subject: a\tb  c\r\n", ""},
    };
    for (const auto& c : cases) {
        auto message = ParseMail(c.mail);
        const TMimeHeaderField* field = message->GetHeaderField(c.field);
        ASSERT_NE(field, nullptr) << c.fault;
        EXPECT_EQ(field->Value(), c.value) << c.fault;
        // Starts at -1 so that a result nobody set cannot pass for success.
        TMimeResult result = -1;
        const std::string header = HeaderOf(WriteMail(*message, &result));
        EXPECT_EQ(result, 0) << c.fault;
        if (!c.written.empty()) {
            EXPECT_NE(header.find(c.written), std::string::npos) << c.fault << "\n" << header;
        }
        // An empty text is found at position 0 of any string, so without this test the check below
        // would fail for each case that leaves notWritten empty.
        if (!c.notWritten.empty()) {
            EXPECT_EQ(header.find(c.notWritten), std::string::npos) << c.fault << "\n" << header;
        }
    }
}

TEST(HeaderText, FieldsNobodyChangedKeepTheirFolding) {
    const std::string folded = "DKIM-Signature: v=1; a=rsa-sha256;\r\n\td=x.de; s=k;\r\n";
    auto message = ParseMail(folded + Lines({"Subject: s", "", "x"}));
    // Searches the raw mail and not HeaderOf, which would remove the very line break the test is
    // about.
    EXPECT_NE(WriteMail(*message).find(folded), std::string::npos);
    // Once changed, the field is written anew.
    message->SetCustomHeader(u"DKIM-Signature", u"none");
    EXPECT_NE(WriteMail(*message).find("DKIM-Signature: none\r\n"), std::string::npos);
}

TEST(HeaderText, ParametersKeepTheirCharactersAndCombineSections) {
    // A parenthesis inside the unquoted value a(1).pdf belongs to the name; one after a blank, as
    // behind utf-8, starts a comment and is dropped. The sections title*0* and title*1* are
    // decoded and joined: This%20is and %20fun give "This is fun".
    auto message = ParseMail(Lines({"MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"b\"", "", "--b",
                                    "Content-Type: application/pdf; name=a(1).pdf; charset=utf-8 (comment)",
                                    "Content-Disposition: attachment; size=1; title*0*=us-ascii'en'This%20is;",
                                    " title*1*=%20fun; filename*=utf-8''%E2%82%AC.txt; x=2", "", "x", "--b--"}));
    TMimePart* part = message->MainPart()->GetPart(0);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->HeaderContentTypeField()->GetParamValue(u"name"), u"a(1).pdf");
    EXPECT_EQ(part->HeaderContentTypeField()->GetParamValue(u"charset"), u"utf-8");
    EXPECT_EQ(part->HeaderContentDispositionField()->GetParamValue(u"title"), u"This is fun");
    // Combined parameters come last, in the order of their first sections.
    const TMimeHeaderField* disposition = part->HeaderContentDispositionField();
    ASSERT_EQ(disposition->ParamsCount(), 4);
    const char16_t* order[] = {u"size", u"x", u"title", u"filename"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(disposition->GetParamName(i), order[i]);
    // The part has a name in Content-Type and a filename in Content-Disposition; the latter wins.
    // Its %E2%82%AC are the three UTF-8 bytes of €.
    EXPECT_EQ(part->FileName(), u"€.txt");
}

TEST(HeaderText, TextTheCharsetCannotHoldGoesIntoUtf8Words) {
    // Each value has a character that us-ascii lacks, so a utf-8 word is expected under all four
    // settings, he8bit included. The emoji is a surrogate pair that must not be cut. The comma
    // would separate two addresses if it reached the list unprotected, which the count of 1 below
    // rules out.
    const std::u16string values[] = {u"5 €", u"Grüße", u"Party 😀 heute", u"ab😀", u"Müller, Hans"};
    for (const THeaderEncoding encoding : {heAutoDetect, he8bit, heBase64, heQuotedPrintable}) {
        for (const auto& value : values) {
            TMimeMessage message(true, u"");
            message.Charset = u"us-ascii";
            message.HeaderEncoding = encoding;
            message.SetSubject(value);
            message.From()->AddAddress(value, u"a@x.de");
            TMimeResult result = -1;
            const std::string mail = WriteMail(message, &result);
            EXPECT_EQ(result, 0) << encoding;
            EXPECT_NE(mail.find("=?utf-8?"), std::string::npos) << mail;
            auto back = ParseMail(mail);
            EXPECT_EQ(back->Subject(), value) << encoding;
            ASSERT_EQ(back->From()->Count(), 1) << encoding;
            EXPECT_EQ(back->From()->GetAddress(0)->Alias(), value) << encoding;
        }
    }
}

TEST(HeaderText, FoldingKeepsTokensWholeAndLinesShort) {
    TMimeMessage message(true, u"");
    message.ExtendedOptions = meoCombineHeaderParameters;
    // Forty short words can be folded at their blanks; the last token of 140 characters cannot and
    // has to stay whole.
    std::u16string subject;
    for (int i = 0; i < 40; ++i) subject += u"Wort" + IntToStr(i) + u" ";
    subject += u"https://example.com/" + std::u16string(120, u'a');
    message.SetSubject(subject);
    const std::u16string name = u"Quartalsbericht_" + std::u16string(90, u'x') + u".pdf";
    message.AttachData(u"application/pdf", name, TSharedBytes(std::string("data")), 0, 4);
    const std::string mail = WriteMail(message);
    size_t start = 0;
    for (size_t end; (end = mail.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string_view line(mail.data() + start, end - start);
        // Lines stay within 78 characters unless a single token is longer.
        if (line.size() > 78) {
            // The search starts at 1 because a continued line opens with a blank. Any other blank
            // in a long line would have been a place to fold.
            EXPECT_EQ(line.find(' ', 1), std::string_view::npos) << line;
        }
    }
    auto back = ParseMail(mail);
    EXPECT_EQ(back->Subject(), subject);
    EXPECT_EQ(back->GetAttachment(0)->FileName(), name);
}

TEST(HeaderText, LinesStayWithin998BytesWhereverTheTextAllows) {
    // The long source lines below exceed 998 bytes, the limit for a mail line, so the writer
    // cannot keep them as they came even though nobody changed the fields. The encoded name takes
    // 400 times six characters, 2400 in all, for 400 letters ü.
    const std::string longName = std::string(1200, 'x') + ".pdf";
    std::string encodedName;
    for (int i = 0; i < 400; ++i) encodedName += "%C3%BC";
    const struct {
        const char* name;
        std::string mail;
        std::u16string subject;
        std::u16string fileName;
    } cases[] = {
        {"a subject without blanks", Lines({"Subject: " + std::string(3000, 'a'), "", "x"}), std::u16string(3000, u'a'),
         u""},
        {"a long ASCII file name",
         Lines({"Subject: s", "MIME-Version: 1.0", "Content-Type: application/pdf; name=\"" + longName + "\"",
                "Content-Disposition: attachment", "", "x"}),
         u"s", Widen(longName)},
        {"a long RFC 2231 file name",
         Lines({"Subject: s", "MIME-Version: 1.0", "Content-Type: application/pdf",
                "Content-Disposition: attachment; filename*=utf-8''" + encodedName, "", "x"}),
         u"s", std::u16string(400, u'ü')},
    };
    for (const auto& c : cases) {
        TMimeResult result = -1;
        const std::string mail = WriteMail(*ParseMail(c.mail), &result);
        EXPECT_EQ(result, 0) << c.name;
        size_t start = 0;
        for (size_t end; (end = mail.find("\r\n", start)) != std::string::npos; start = end + 2)
            EXPECT_LE(end - start, 998u) << c.name;
        auto back = ParseMail(mail);
        EXPECT_EQ(back->Subject(), c.subject) << c.name;
        EXPECT_EQ(back->MainPart()->FileName(), c.fileName) << c.name;
    }
}

// A charset this system has no conversion for (HZ here; on some systems also ISO-8859-16 and others): its words,
// and RFC 2231 values, stay as they stand (RFC 2047, 6.2), and the text beside them is read as usual.
TEST(HeaderText, WordsInACharsetWithoutConversionStayAsTheyStand) {
    // The test needs a charset whose name is known but which cannot be converted here; if either
    // changes, the values below mean nothing and the test stops.
    ASSERT_FALSE(TCharset(u"hz-gb-2312").Convertible());
    ASSERT_TRUE(TCharset(u"hz-gb-2312").Known());
    const std::string word = "=?hz-gb-2312?Q?~{Cas~}?=";
    auto message = ParseMail(Lines({"From: " + word + " =?utf-8?Q?M=C3=BCller?= <a@x.de>",
                                    "To: b@x.de",
                                    "Subject: Re: Oferta " + word + " " + word + " nr. 5",
                                    "MIME-Version: 1.0",
                                    "Content-Type: multipart/mixed; boundary=b",
                                    "",
                                    "--b",
                                    "Content-Type: application/pdf; name=\"" + word + ".pdf\"",
                                    "Content-Transfer-Encoding: base64",
                                    "",
                                    "AAAA",
                                    "--b",
                                    "Content-Type: application/octet-stream",
                                    "Content-Disposition: attachment; filename*=hz-gb-2312''~{Ofert~}.bin",
                                    "Content-Transfer-Encoding: base64",
                                    "",
                                    "AAAA",
                                    "--b",
                                    "Content-Type: application/octet-stream",
                                    "Content-Disposition: attachment;",
                                    " filename*0*=hz-gb-2312''~{An; filename*1=hang~}.bin",
                                    "Content-Transfer-Encoding: base64",
                                    "",
                                    "AAAA",
                                    "--b--"}));
    const std::u16string wide(word.begin(), word.end());
    EXPECT_EQ(message->Subject(), u"Re: Oferta " + wide + u" " + wide + u" nr. 5");
    // Blanks between two words vanish when both are decoded. The first one stays text here, so the
    // blank stays as well.
    EXPECT_EQ(message->From()->GetAddress(0)->Alias(), wide + u" Müller");
    EXPECT_EQ(message->MainPart()->GetPart(0)->FileName(), wide + u".pdf");
    // An RFC 2231 value that cannot be converted keeps its charset prefix too; without it nobody
    // could tell how to decode the rest. The sections of the next part are still joined, under the
    // one prefix of the first.
    EXPECT_EQ(message->MainPart()->GetPart(1)->FileName(), u"hz-gb-2312''~{Ofert~}.bin");
    EXPECT_EQ(message->MainPart()->GetPart(2)->FileName(), u"hz-gb-2312''~{Anhang~}.bin");
    // Written anew, the words are there for a reader to decode; the blank of the name beside the kept word goes
    // inside the encoded word, since readers drop a blank between two words.
    message->SetSubject(message->Subject());
    const std::string header = HeaderOf(WriteMail(*message));
    EXPECT_NE(header.find("Subject: Re: Oferta " + word + " " + word + " nr. 5\r\n"), std::string::npos) << header;
    // The From list was not set, yet it is assembled from its entries: the utf-8 word returns as
    // iso-8859-1, with FC for ü and =20 for the blank.
    EXPECT_NE(header.find("From: " + word + " =?iso-8859-1?Q?=20M=FCller?= <a@x.de>\r\n"), std::string::npos) << header;
}

TEST(HeaderText, AsciiHeaderTextIsNotReadInTheBodyCharset) {
    // Read as UTF-16LE, the bytes of "pl" would make one character, U+6C70; header text must not
    // follow the charset of the body.
    auto message = ParseMail(Lines({"Content-Type: text/plain; charset=UTF-16LE", "Subject: plain words", "", ""}));
    EXPECT_EQ(message->Subject(), u"plain words");
    const std::string mail = WriteMail(*message);
    EXPECT_NE(HeaderOf(mail).find("Subject: plain words\r\n"), std::string::npos);
}

TEST(HeaderText, Routines) {
    EXPECT_TRUE(IsAddressField(u"reply-TO"));
    // With true the text is taken as a whole line, so a name counts only with its colon.
    EXPECT_TRUE(IsAddressField(u"From: x", true));
    EXPECT_FALSE(IsAddressField(u"From", true));
    // Only a blank stands between these words and is dropped; in the next check the word "and"
    // keeps them apart.
    EXPECT_EQ(JoinEncodedWords("=?a?Q?x?= =?a?Q?y?="), "=?a?Q?x?==?a?Q?y?=");
    EXPECT_EQ(JoinEncodedWords("=?a?Q?x?= and =?a?Q?y?="), "=?a?Q?x?= and =?a?Q?y?=");
    std::u16string text;
    int32_t error = 0;
    // w6Q= holds the bytes C3 A4. As utf-8 they are ä; below, with true, iso-8859-1 overrides the
    // word's own charset and makes two characters of them.
    DecodeHeaderText(u"=?utf-8?B?w6Q=?=", u"", false, text, error);
    EXPECT_EQ(text, u"ä");
    DecodeHeaderText(u"=?utf-8?B?w6Q=?=", u"iso-8859-1", true, text, error);
    EXPECT_EQ(text.size(), 2u);
    // An unknown charset name does not keep the word as it stands, as a known one without
    // conversion does: E4 is read as ä.
    DecodeHeaderText(u"=?x-unknown?Q?=E4?=", u"", false, text, error);
    EXPECT_EQ(text, u"ä");
    // In an address field the decoded comma would split the name, so quotes are added; without a
    // field name in front the same word stays unquoted.
    DecodeHeaderText(u"From: =?utf-8?Q?Doe=2C_John?= <j@x>", u"", false, text, error);
    EXPECT_EQ(text, u"From: \"Doe, John\" <j@x>");
    DecodeHeaderText(u"=?utf-8?Q?Doe=2C_John?=", u"", false, text, error);
    EXPECT_EQ(text, u"Doe, John");
    std::u16string quoted = u"John Doe";
    QuoteIfNeeded(quoted);
    EXPECT_EQ(quoted, u"\"John Doe\"");
    quoted = u"a\"b";
    QuoteIfNeeded(quoted);
    EXPECT_EQ(quoted, u"\"a\\\"b\"");
    UnquoteString(quoted);
    EXPECT_EQ(quoted, u"a\"b");
    std::u16string id = u"<abc>";
    UnbracketIfNeeded(id);
    EXPECT_EQ(id, u"abc");
}

TEST(HeaderBlock, ReadsUpToTheEmptyLineWithEitherLineEnd) {
    struct {
        std::string data;
        std::string block;
    } cases[] = {{"A: b\r\n\r\nbody", "A: b\r\n\r\n"},
                 {"A: b\n\nbody", "A: b\n\n"},
                 {"\r\nbody", "\r\n"},
                 {"A: b\r\nno end", ""}};
    for (const auto& c : cases) {
        TAnsiStringMIMEStream stream(c.data);
        std::string block;
        ReadHeaderBlock(&stream, block);
        EXPECT_EQ(block, c.block);
        // The block includes the empty line. Without one nothing is taken and the position is 0,
        // so a caller can still read the data from the start.
        EXPECT_EQ(stream.Position(), static_cast<int64_t>(c.block.size()));
    }
}

TEST(Header, AddressListsAreWrittenFirstAndParsedOnDemand) {
    TMimeHeader header;
    std::u16string charset;
    header.SetParseAddresses(false);
    // With address parsing off, To stays an ordinary field until GetMailAddressList asks for it;
    // that call parses it into a list and takes the field away, and a second call returns the same
    // list. Assemble then puts the list first although To came after Subject.
    header.Parse("Subject: s\r\nTo: a@b.de\r\n\r\n", charset, false);
    EXPECT_EQ(header.MailAddressListCount(), 0);
    TMailAddressList* to = header.GetMailAddressList(u"To");
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(to->GetAddress(0)->Address(), u"a@b.de");
    EXPECT_FALSE(header.FieldExists(u"To"));
    EXPECT_EQ(header.GetMailAddressList(u"To"), to);
    std::string text;
    header.Assemble(text, u"utf-8", heAutoDetect);
    EXPECT_EQ(text, "To: a@b.de\r\nSubject: s\r\n");
    header.SetField(u"Subject", u"t", 1);
    EXPECT_EQ(header.GetField(u"Subject", 1)->Value(), u"t");
}

}  // namespace
}  // namespace orn
