/*
 * Checks the way of a mail in both directions: MIME text into the message model, the model back
 * into MIME text, and the send request that carries this text as JSON. Small helpers assemble
 * mails line by line and run them through the reading converter, whose message the tests then
 * inspect. Writing tests start from one shared model message and either search the text for exact
 * header lines or read it back in. The remaining tests cover what a cloned message keeps, how
 * content IDs are found in the HTML and what goes when the HTML body is removed.
 */
#include <gtest/gtest.h>

#include "mail/converters/mime_to_model.h"
#include "mail/converters/model_to_mime.h"
#include "mail/dispatcher_request.h"
#include "mime/header_text.h"
#include "platform/runtime/json/reader.h"
#include "platform/runtime/json/writer.h"
#include "platform/runtime/text.h"
#include "tests/support/temp_folder.h"

namespace orn {
namespace {

// Each line gets its CRLF, the last one too. An empty string therefore yields the blank line that
// ends a header.
std::string Lines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) text.append(line).append("\r\n");
    return text;
}

// The stream and the converter end with this function while the message lives on, so callers also
// test that the model does not depend on them. A bad status is reported but does not stop the
// test.
std::shared_ptr<TOrnMailMessage> Convert(const std::string& mail) {
    TMemoryStream stream{TSharedBytes(std::string(mail))};
    TOrnMailMessageConverter converter(&stream, false);
    EXPECT_EQ(converter.BuildStatus(), 0);
    return converter.MailMessage();
}

// The header ends with its blank line, so the body has to begin with a "--b" line and close with
// "--b--".
std::string Mixed(std::initializer_list<std::string_view> body) {
    return Lines({"From: a@x.de", "To: b@x.de", "Subject: s", "Date: Tue, 12 Jan 2021 10:15:00 +0100",
                  "Content-Type: multipart/mixed; boundary=\"b\"", ""}) +
           Lines(body);
}

TEST(MailMessageConverter, ReadsBodiesAndAttachments) {
    auto message = Convert(Mixed({"--b",
                                  "Content-Type: multipart/alternative; boundary=\"a\"",
                                  "",
                                  "--a",
                                  "Content-Type: text/plain; charset=utf-8",
                                  "",
                                  "Hallo",
                                  "--a",
                                  "Content-Type: text/html; charset=utf-8",
                                  "",
                                  "<p>Hallo <img src=\"cid:logo\"></p>",
                                  "--a--",
                                  "--b",
                                  "Content-Type: image/png",
                                  "Content-ID: <logo>",
                                  "Content-Disposition: inline; filename=logo.png",
                                  "Content-Transfer-Encoding: base64",
                                  "",
                                  "iVBORw0K",
                                  "--b",
                                  "Content-Type: application/pdf; name=a.pdf",
                                  "Content-Disposition: attachment; filename=a.pdf",
                                  "",
                                  "%PDF",
                                  "--b--"}));
    EXPECT_EQ(message->PlainMessage(), u"Hallo");
    EXPECT_EQ(message->HtmlMessage(), u"<p>Hallo <img src=\"cid:logo\"></p>");
    // With both a plain and an HTML body present, HTML decides the type.
    EXPECT_EQ(message->MessageType(), mmt_Html);
    EXPECT_EQ(message->Subject(), u"s");
    EXPECT_EQ(message->Priority(), mpNormal);
    EXPECT_NE(message->DeliveryTime().Value, 0);
    ASSERT_EQ(message->MailAttachments().Count(), 2u);
    const auto& logo = message->MailAttachments()[0];
    // The image counts as embedded because the HTML body refers to its content ID, logo; the
    // brackets of the header field are gone.
    EXPECT_TRUE(logo->FEmbedded);
    EXPECT_EQ(logo->ContentID(), u"logo");
    EXPECT_EQ(logo->FIndexID, 1);
    // Eight Base64 characters decode to six bytes.
    EXPECT_EQ(logo->FContentStream.View(), std::string("\x89PNG\r\n", 6));
    EXPECT_FALSE(message->MailAttachments()[1]->FEmbedded);
    EXPECT_EQ(message->MailAttachments()[1]->FFileName, u"a.pdf");

    // Without a stream the converter reports status 8 but still hands out a message with an empty
    // attachment list, so callers can read it without a null check. The cast selects the stream
    // constructor.
    const TOrnMailMessageConverter none(static_cast<TStream*>(nullptr), false);
    EXPECT_EQ(none.BuildStatus(), 8);
    EXPECT_EQ(none.MailMessage()->MailAttachments().Count(), 0u);
}

// Bodies of one kind are joined with nothing between them, even when a body of the other kind
// stands in between. The line break before a boundary belongs to the boundary, hence "einszwei"
// without a break.
TEST(MailMessageConverter, JoinsSeveralBodiesOfOneKindInTreeOrder) {
    auto message = Convert(
        Mixed({"--b", "Content-Type: text/plain", "", "eins", "--b", "Content-Type: text/html", "", "<p>1</p>", "--b",
               "Content-Type: text/plain", "", "zwei", "--b", "Content-Type: text/html", "", "<p>2</p>", "--b--"}));
    EXPECT_EQ(message->PlainMessage(), u"einszwei");
    EXPECT_EQ(message->HtmlMessage(), u"<p>1</p><p>2</p>");
}

// "name embedded content" of each attachment.
std::vector<std::string> Attachments(const TOrnMailMessage& message) {
    std::vector<std::string> entries;
    for (const auto& attachment : message.MailAttachments()) {
        entries.push_back(Narrow(attachment->FFileName) + (attachment->FEmbedded ? " embedded " : " regular ") +
                          std::string(attachment->FContentStream.View()));
    }
    return entries;
}

// A part becomes body text or an attachment, depending on its type, disposition, name and content.
// An attachment is embedded just when the HTML shows its content ID, even if its disposition says
// attachment. Nameless ones are called Anhang, with an extension where the type gives one.
// Contents keep their original bytes: "Stra=DFe" loses its transfer encoding but stays in
// windows-1252. The literal for it is split because "\xdfe" would be read as one escape.
TEST(MailMessageConverter, AttachmentsAreNotLostOnTheWay) {
    using V = std::vector<std::string>;
    const struct {
        const char* name;
        std::string part;
        V attachments;
        // The default covers the rows whose part must not reach the plain body; a named text/plain
        // part without a disposition does, and its row overrides this.
        std::u16string plain = u"Body";
    } cases[] = {
        {"attached text",
         Lines({"Content-Type: text/plain", "Content-Disposition: attachment; filename=notes.txt", "", "notes"}),
         V{"notes.txt regular notes"}},
        {"unnamed attached text", Lines({"Content-Type: text/plain", "Content-Disposition: attachment", "", "n"}),
         V{"Anhang.txt regular n"}},
        {"attached html", Lines({"Content-Type: text/html; name=a.htm", "Content-Disposition: attachment", "", "<p>"}),
         V{"a.htm regular <p>"}},
        {"named text of another subtype", Lines({"Content-Type: text/csv; name=list.csv", "", "a;b"}),
         V{"list.csv regular a;b"}},
        {"text in its own charset and encoding",
         Lines({"Content-Type: text/csv; charset=windows-1252; name=l.csv",
                "Content-Transfer-Encoding: quoted-printable", "", "Stra=DFe"}),
         V{"l.csv regular Stra\xdf"
           "e"}},
        {"named blank text", Lines({"Content-Type: text/plain; name=leer.txt", "", " "}), V{"leer.txt regular  "}},
        {"unnamed blank text is no attachment", Lines({"Content-Type: text/plain", "", " "}), V{}},
        {"named plain text is body text", Lines({"Content-Type: text/plain; name=mehr.txt", "", "Mehr"}), V{},
         u"BodyMehr"},
        {"inline image without Content-ID",
         Lines({"Content-Type: image/png; name=p.png", "Content-Disposition: inline", "", "x"}), V{"p.png regular x"}},
        {"unnamed inline image", Lines({"Content-Type: image/gif", "", "GIF89a"}), V{"Anhang.gif regular GIF89a"}},
        {"image that the HTML shows",
         Lines({"Content-Type: image/png", "Content-ID: <logo>", "Content-Disposition: inline", "", "png"}),
         V{"Anhang.png embedded png"}},
        {"image that the HTML does not show",
         Lines({"Content-Type: image/png; name=o.png", "Content-ID: <other>", "", "png"}), V{"o.png regular png"}},
        {"image whose ID only begins the one shown",
         Lines({"Content-Type: image/png; name=l.png", "Content-ID: <log>", "", "png"}), V{"l.png regular png"}},
        {"attachment that the HTML shows",
         Lines({"Content-Type: application/pdf; name=a.pdf", "Content-ID: <logo>",
                "Content-Disposition: attachment; filename=a.pdf", "", "%PDF"}),
         V{"a.pdf embedded %PDF"}},
        {"unnamed attachment", Lines({"Content-Type: application/pdf", "Content-Disposition: attachment", "", "%PDF"}),
         V{"Anhang.pdf regular %PDF"}},
        {"unknown type", Lines({"Content-Type: application/x-what", "Content-Disposition: attachment", "", "?"}),
         V{"Anhang regular ?"}},
        {"unnamed attached mail", Lines({"Content-Type: message/rfc822", "", "Subject: inner", "", "body"}),
         V{"Anhang.eml regular Subject: inner\r\n\r\nbody"}},
        {"delivery report", Lines({"Content-Type: message/delivery-status", "", "Status: 5.1.1"}),
         V{"Anhang regular Status: 5.1.1"}},
    };
    for (const auto& c : cases) {
        // The tested part comes last, after a plain body and an HTML body that shows the ID logo.
        // The open "--b" line belongs to it, and the closing line follows it.
        auto message = Convert(Mixed({"--b", "Content-Type: text/plain", "", "Body", "--b", "Content-Type: text/html",
                                      "", "<img src=\"cid:logo\">", "--b"}) +
                               c.part + Lines({"--b--"}));
        // The row name is printed on failure, since the loop runs all rows inside one test.
        EXPECT_EQ(Attachments(*message), c.attachments) << c.name;
        EXPECT_EQ(message->PlainMessage(), c.plain) << c.name;
        EXPECT_EQ(message->HtmlMessage(), u"<img src=\"cid:logo\">") << c.name;
    }
}

TEST(MailMessageConverter, PriorityAndRtfBody) {
    auto message = Convert(Lines({"X-Priority: 2 (High)", "Content-Type: multipart/alternative; boundary=a", "", "--a",
                                  "Content-Type: text/wpt", "", "{\\rtf1 x}", "--a--"}));
    // The number and the word of the field lead to one priority value.
    EXPECT_EQ(message->Priority(), mpHigh);
    // The RTF body travels as text/wpt; with no HTML beside it, it also sets the message type.
    EXPECT_EQ(message->RtfMessage(), u"{\\rtf1 x}");
    EXPECT_EQ(message->MessageType(), mmt_Rtf);
    auto plain = Convert(Lines({"Subject: x", "", "text"}));
    // A mail that came without a priority has the field for normal priority after reading.
    EXPECT_EQ(plain->GetHeaderField(u"X-Priority")->Value(), u"3 (Normal)");
}

std::string DateText(TDateTime value) {
    // Zero stands for "no date" here. Decoded, it would print as 30 December 1899 and look like a
    // real day.
    if (value.Value == 0) return "0";
    const TDateTimeParts p = DecodeDateTime(value);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                  p.Second);
    return text;
}

// The topmost Received field wins, and its date starts after the last semicolon, since a comment
// such as "(x; y)" may hold one as well. The clock time is taken as written: 10:15 stays 10:15
// with +0100 and with -0500. A two-digit year 21 is read as 2021. A Received field without a
// readable date gives zero; the Date field does not step in.
TEST(MailMessageConverter, DeliveryTimeIsTheDateOfTheFirstReceivedField) {
    const struct {
        std::string header;
        const char* delivered;
    } cases[] = {
        {Lines({"Received: from a by b; Tue, 12 Jan 2021 10:15:00 +0100", "Date: Mon, 11 Jan 2021 08:00:00 +0100"}),
         "2021-01-12 10:15:00"},
        {Lines({"Received: from a (x; y) by b; 12 Jan 21 10:15:00 -0500", "Date: Mon, 11 Jan 2021 08:00:00 +0100"}),
         "2021-01-12 10:15:00"},
        {Lines({"Received: by b; 12 Jan 2021 10:15:00 +0100", "Received: by c; 13 Jan 2021 10:15:00 +0100",
                "Date: Mon, 11 Jan 2021 08:00:00 +0100"}),
         "2021-01-12 10:15:00"},
        // Without a Received field the Date counts; without a Date field nothing does.
        {Lines({"Date: Mon, 11 Jan 2021 08:00:00 +0100"}), "2021-01-11 08:00:00"},
        {Lines({"Received: by b; 12 Jan 2021 10:15:00 +0100"}), "0"},
        {Lines({"Received: by b; no date", "Date: Mon, 11 Jan 2021 08:00:00 +0100"}), "0"},
    };
    for (const auto& c : cases) {
        auto message = Convert(c.header + Lines({"Subject: s", "", "text"}));
        EXPECT_EQ(DateText(message->DeliveryTime()), c.delivered) << c.header;
        // The creation time depends on the Date field alone, so it is zero exactly in the rows
        // that have none.
        EXPECT_EQ(message->CreationTime().Value == 0, c.header.find("Date:") == std::string::npos) << c.header;
    }
}

std::shared_ptr<TOrnMailAttachment> Attachment(std::u16string name, std::string content,
                                               std::u16string contentId = {}) {
    auto attachment = std::make_shared<TOrnMailAttachment>();
    attachment->FFileName = std::move(name);
    attachment->FContentStream = TMemoryStream(TSharedBytes(std::move(content)));
    attachment->SetContentID(contentId);
    // Giving a content ID is what makes an attachment embedded in these tests; the type fields are
    // left unset.
    attachment->FEmbedded = !contentId.empty();
    return attachment;
}

// The parts are picked for the checks below: names outside ASCII, a comma in an alias, three
// recipients to show their order, and an image whose extension has no known type. The HTML refers
// to img1, so the image is found embedded again after reading.
std::shared_ptr<TOrnMailMessage> ModelMessage() {
    auto message = std::make_shared<TOrnMailMessage>();
    message->SetSubject(u"Grüße 😀");
    message->From()->AddAddress(u"Müller, Hans", u"hans@x.de");
    for (const char16_t* to : {u"a@x.de", u"b@x.de", u"c@x.de"}) message->To_()->AddAddress(u"", to);
    message->SetPlainMessage(u"Hallo Welt");
    message->SetHtmlMessage(u"<p>Hallo <img src=\"cid:img1\"></p>");
    auto image = Attachment(u"bild.xyz", std::string("\x01\x02\x03", 3), u"img1");
    message->MailAttachments().AddNumbered(image);
    message->MailAttachments().AddNumbered(Attachment(u"Übersicht.pdf", "%PDF-1.4"));
    return message;
}

TEST(ModelToMimeConverter, BuildsTheFixedTreeAndReadsBackTheSame) {
    auto source = ModelMessage();
    // With the ID cleared, the converter has to make one. It stores it in the source message as
    // well as in the text, which the checks below rely on.
    source->SetMessageID(u"");
    TOrnModelToMimeConverter converter(source, false, false);
    EXPECT_EQ(converter.BuildStatus(), 0);
    const std::string text = Narrow(converter.MailMessageString());
    // Recipients are written last to first: a, b, c come out as c, b, a.
    EXPECT_NE(text.find("To: c@x.de, b@x.de, a@x.de\r\n"), std::string::npos) << text;
    // An attachment without a type must not leak its two empty halves into the header as a lone
    // slash.
    EXPECT_EQ(text.find("Content-Type: /"), std::string::npos);
    EXPECT_FALSE(Trim(source->MessageID()).empty());
    EXPECT_NE(text.find(Narrow(source->MessageID())), std::string::npos);
    auto back = Convert(text);
    EXPECT_EQ(back->Subject(), u"Grüße 😀");
    EXPECT_EQ(back->PlainMessage(), u"Hallo Welt");
    EXPECT_EQ(back->HtmlMessage(), source->HtmlMessage());
    EXPECT_EQ(back->From()->GetAddress(0)->Alias(), u"Müller, Hans");
    // The entries are indexed next, so a wrong count has to stop the test.
    ASSERT_EQ(back->MailAttachments().Count(), 2u);
    EXPECT_TRUE(back->MailAttachments()[0]->FEmbedded);
    EXPECT_EQ(back->MailAttachments()[0]->FContentStream.View(), std::string("\x01\x02\x03", 3));
    EXPECT_EQ(back->MailAttachments()[1]->FFileName, u"Übersicht.pdf");
    EXPECT_EQ(back->MailAttachments()[1]->FContentStream.View(), "%PDF-1.4");
    // The last argument leaves out the embedded files; the name of the image is then nowhere in
    // the text.
    TOrnModelToMimeConverter withoutInline(source, false, true);
    EXPECT_EQ(Narrow(withoutInline.MailMessageString()).find("bild.xyz"), std::string::npos);
}

// These are exact byte sequences, so a harmless-looking change to spacing, order or line folding
// in the writer fails here.
TEST(ModelToMimeConverter, WritesWhatHostsAndPeersRelyOn) {
    auto source = ModelMessage();
    source->SetRtfMessage(u"{\\rtf1 x}");
    // Normal priority is set on purpose: the field has to be written for it too.
    source->SetPriority(mpNormal);
    const std::string text = Narrow(TOrnModelToMimeConverter(source, false, false).MailMessageString());
    const std::pair<const char*, std::string> cases[] = {
        {"address lists in reverse order", "To: c@x.de, b@x.de, a@x.de\r\n"},
        {"a priority field even for normal priority", "X-Priority: 3 (Normal)\r\n"},
        {"the RTF body as text/wpt", "Content-Type: text/wpt;"},
        {"file names as encoded words", "filename=\"=?utf-8?B?w5xiZXJzaWNodC5wZGY=?=\""},
        {"an embedded file of unknown type as plain bytes",
         "Content-Type: application/octet-stream\r\nContent-ID: <img1>\r\n"},
        {"regular attachments as plain bytes whatever their type",
         "Content-Type: application/octet-stream;\r\n\tname=\"=?utf-8?B?w5xiZXJzaWNodC5wZGY=?=\""},
    };
    for (const auto& [what, expected] : cases)
        EXPECT_NE(text.find(expected), std::string::npos) << what << "\n" << text;
}

// The incoming key is all in small letters and still finds its member, while writing uses the
// mixed form. Members absent from the input keep their defaults. The parsed message is not part of
// the JSON; Rebuild makes it from the text.
TEST(SendRequest, TravelsWithFourMembersAndDefaultsForTheAbsent) {
    const auto request = FromJson<TOrnMailSmtpDispatcherRequest>(R"({"mailmessagetext":"Subject: x\r\n\r\nbody"})");
    EXPECT_FALSE(request->FAutoDispose);
    EXPECT_EQ(request->FMailAccount, nullptr);
    EXPECT_EQ(request->FMessageType, mmt_Plain);
    EXPECT_EQ(ToJson(*request), R"({"autoDispose":false,"mailAccount":null,"mailMessageText":"Subject: x\r\n\r\nbody",)"
                                R"("messageType":"mmt_Plain"})");
    ASSERT_TRUE(request->Rebuild());
    EXPECT_EQ(request->FMailMessage->PlainMessage(), u"body");
}

// A local part outside ASCII cannot be written here. The converter reports this through its
// status, whereas the request throws from its constructor, so no request with a partial text comes
// into being.
TEST(SendRequest, RefusesAMessageThatCannotBeWrittenWhole) {
    auto message = ModelMessage();
    message->To_()->AddAddress(u"", u"jörg@x.de");
    EXPECT_NE(TOrnModelToMimeConverter(message, false, false).BuildStatus(), 0);
    EXPECT_THROW(TOrnMailSmtpDispatcherRequest(std::make_shared<TOrnMailGenericAccount>(), message, false, false),
                 EMimeError);
}

TEST(SendRequest, RebuildReadsTheTextThroughTheAnsiCodePage) {
    // The host's text holds one character for each byte of the mail.
    TOrnMailSmtpDispatcherRequest request;
    // The euro sign in this text stands for byte 0x80. Rebuild first turns characters into bytes,
    // and the charset of the part then turns the byte back into the euro sign. Encoding the text
    // as UTF-8 instead would garble the body.
    request.FMailMessageText =
        TSharedText(u"Subject: x\r\nContent-Type: text/plain; charset=windows-1252\r\n\r\n5 € für Grüße");
    ASSERT_TRUE(request.Rebuild());
    EXPECT_EQ(request.FMailMessage->PlainMessage(), u"5 € für Grüße");
    EXPECT_EQ(request.FMailMessage->MimeMessage(), request.FMailMessageText.View());

    // The same holds for binary parts. U+20AC becomes 0x80, U+00FF becomes 0xFF, and U+0081, whose
    // byte has no character of its own in windows-1252, keeps its number.
    request.FMailMessageText = TSharedText(
        u"Subject: x\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
        u"Content-Type: application/octet-stream; name=a.bin\r\n\r\n\u20ac\u0081\u00ff\r\n--b--\r\n");
    ASSERT_TRUE(request.Rebuild());
    ASSERT_EQ(request.FMailMessage->MailAttachments().Count(), 1u);
    EXPECT_EQ(request.FMailMessage->MailAttachments()[0]->FContentStream.View(), "\x80\x81\xff");
}

// A clone is not a full copy. Groups, the From list and the delivery receipt flag stay behind,
// while the sender, the read receipt flag, the bodies and the message ID come along. Callers who
// need the rest must set it on the copy.
TEST(MailMessage, CloneCopiesTheModelAndThePlainAddresses) {
    auto source = ModelMessage();
    source->Sender()->AddAddress(u"Büro", u"buero@x.de");
    auto group = std::make_unique<TMailAddressGroup>();
    group->SetName(u"Team");
    group->AddAddress(u"", u"t@x.de");
    source->To_()->AddGroup(std::move(group));
    source->SetRequestReadReceipt(true);
    source->SetRequestDeliveryReceipt(true);
    source->SetPriority(mpHighest);
    // An index out of line in the source shows that the clone numbers its attachments afresh, from
    // 1.
    source->MailAttachments()[0]->FIndexID = 7;
    source->SetRtfMessage(u"{\\rtf1}");
    source->SetMessageType(mmt_Rtf);

    const auto copy = source->Clone();
    EXPECT_EQ(copy->To_()->Count(), 3);
    EXPECT_EQ(copy->To_()->GroupsCount(), 0);
    EXPECT_EQ(copy->To_()->GetAddress(2)->Address(), u"c@x.de");
    EXPECT_EQ(copy->Sender()->GetAddress(0)->Alias(), u"Büro");
    EXPECT_EQ(copy->From()->Count(), 0);
    EXPECT_TRUE(copy->RequestReadReceipt());
    EXPECT_FALSE(copy->RequestDeliveryReceipt());
    EXPECT_EQ(copy->Priority(), mpHighest);
    EXPECT_EQ(copy->Subject(), source->Subject());
    EXPECT_EQ(copy->MessageID(), source->MessageID());
    EXPECT_EQ(copy->RtfMessage(), u"{\\rtf1}");
    EXPECT_EQ(copy->MessageType(), mmt_Rtf);
    EXPECT_EQ(Attachments(*copy), Attachments(*source));
    EXPECT_EQ(copy->MailAttachments()[0]->FIndexID, 1);
    EXPECT_EQ(copy->MailAttachments()[1]->FIndexID, 2);
}

// A bare ID must fill the whole reference: img4 is not found in img40. An ID that already starts
// with a quote and "cid:" is searched as it stands, without a closing quote, so there the
// beginning of img40 is enough. References in single quotes or without quotes do not count.
TEST(MailMessage, FindsContentIdsInDoubleQuotedReferencesOnly) {
    TOrnMailMessage message;
    message.SetHtmlMessage(u"<img src=\"cid:img1\"><img src='cid:img2'><img src=cid:img3><img src=\"cid:img40\">");
    const std::pair<const char16_t*, bool> cases[] = {
        {u"img1", true},       {u"img2", false},       {u"img3", false},      {u"img4", false},
        {u"\"cid:img1", true}, {u"\"cid:img2", false}, {u"\"cid:img4", true},
    };
    for (const auto& [id, found] : cases) EXPECT_EQ(message.ContainsContendID(id), found) << Narrow(id);
}

TEST(MailMessage, RemovingTheHtmlBodyDropsOnlyEmbeddedFiles) {
    auto message = ModelMessage();
    // The HTML does not mention img2, yet this file goes as well: the embedded flag decides, not
    // the reference.
    message->MailAttachments().AddNumbered(Attachment(u"second.png", "png", u"img2"));
    EXPECT_TRUE(message->RemoveHTMLBody());
    EXPECT_TRUE(message->HtmlMessage().empty());
    ASSERT_EQ(message->MailAttachments().Count(), 1u);
    EXPECT_EQ(message->MailAttachments()[0]->FFileName, u"Übersicht.pdf");
    // The remaining attachment keeps index 2, although it is now the first and only one.
    EXPECT_EQ(message->MailAttachments()[0]->FIndexID, 2);
}

TEST(SendRequest, ComposesAndRebuilds) {
    // The folder must exist before the request is built, because the constructor writes its three
    // files there.
    test::TTempFolder folder;
    auto account = std::make_shared<TOrnMailGenericAccount>();
    TOrnMailSmtpDispatcherRequest request(account, ModelMessage(), true, true);
    EXPECT_EQ(request.FMailMessage->MimeMessage(), request.FMailMessageText.View());
    EXPECT_EQ(folder.Files().size(), 3u);  // .eml, .html, .txt
    // The comma runs Rebuild first and reads the pointer afterwards. Holding the first message
    // keeps its memory in use, so the next one cannot get the same address and the comparison
    // below is reliable.
    const std::shared_ptr<TOrnMailMessage> first = (request.Rebuild(), request.FMailMessage);
    request.Rebuild();
    EXPECT_NE(request.FMailMessage, first);
    // Rebuilding replaces the message but leaves the text as it was, so it can be repeated.
    EXPECT_EQ(request.FMailMessage->MimeMessage(), request.FMailMessageText.View());
    EXPECT_EQ(request.FMailMessage->PlainMessage(), u"Hallo Welt");
    auto clone = request.FMailMessage->Clone();
    EXPECT_EQ(clone->To_()->Count(), 3);
    EXPECT_EQ(clone->MailAttachments().Count(), 2u);
    // The HTML body is removed from the clone. The request's own message must still find img1
    // afterwards, so the two share no body.
    EXPECT_TRUE(clone->RemoveHTMLBody());
    EXPECT_EQ(clone->MailAttachments().Count(), 1u);
    EXPECT_TRUE(request.FMailMessage->ContainsContendID(u"img1"));
    EXPECT_FALSE(request.FMailMessage->ContainsContendID(u"img2"));
}

}  // namespace
}  // namespace orn
