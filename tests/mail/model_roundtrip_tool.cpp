// Feeds the mail model to the round-trip judge: `mail_model_roundtrip IN OUT`.
//
// Every IN/NAME.eml is read into the model: OUT/NAME.json says what the model holds, and OUT/NAME.sent is the message
// written again from its parts, as the SMTP road sends it. Every mail of the table below
// is built in memory and written by the model-to-MIME converter: OUT/model_NAME.eml is the written mail and
// OUT/model_NAME.json what the model held. The judge reads the mails with an independent parser and compares.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "mail/converters/mime_to_model.h"
#include "mail/converters/model_to_mime.h"
#include "platform/runtime/base64.h"
#include "platform/runtime/exception.h"
#include "platform/runtime/json/writer.h"
#include "platform/runtime/list.h"
#include "platform/runtime/text.h"

namespace fs = std::filesystem;
using namespace orn;

namespace {

// Members passes each field with its name to a visitor, which is how the values get into the JSON.
// A new field has to be added there too, and the judge depends on the names.
struct TSeenAddress {
    std::u16string FAlias;
    std::u16string FAddress;

    static void Members(auto& self, auto&& member) {
        member("FAlias", self.FAlias);
        member("FAddress", self.FAddress);
    }
};

struct TSeenAttachment {
    std::u16string FFileName;
    std::u16string FContentID;
    // Holds the main type alone, such as "image"; the subtype is not recorded.
    std::u16string FContentType;
    bool FEmbedded = false;
    // File contents can be any bytes, which JSON text could not carry as they are.
    std::u16string FContent;  // Base64

    static void Members(auto& self, auto&& member) {
        member("FFileName", self.FFileName);
        member("FContentID", self.FContentID);
        member("FContentType", self.FContentType);
        member("FEmbedded", self.FEmbedded);
        member("FContent", self.FContent);
    }
};

struct TSeenMessage {
    // Tells how reading and writing went, for instance "parse 0 assemble 0", or the text of an
    // exception.
    std::u16string FStatus;
    TList<TSeenAddress> FFrom;
    TList<TSeenAddress> FTo;
    TList<TSeenAddress> FCc;
    TList<TSeenAddress> FBcc;
    std::u16string FSubject;
    std::u16string FPlain;
    std::u16string FHtml;
    std::u16string FRtf;
    TList<TSeenAttachment> FAttachments;

    static void Members(auto& self, auto&& member) {
        member("FStatus", self.FStatus);
        member("FFrom", self.FFrom);
        member("FTo", self.FTo);
        member("FCc", self.FCc);
        member("FBcc", self.FBcc);
        member("FSubject", self.FSubject);
        member("FPlain", self.FPlain);
        member("FHtml", self.FHtml);
        member("FRtf", self.FRtf);
        member("FAttachments", self.FAttachments);
    }
};

TList<TSeenAddress> Seen(TMailAddressList* list) {
    TList<TSeenAddress> seen;
    // A null list counts as an empty one.
    for (int32_t i = 0; list && i < list->Count(); ++i) {
        seen.Add({list->GetAddress(i)->Alias(), list->GetAddress(i)->Address()});
    }
    return seen;
}

TSeenMessage Seen(TOrnMailMessage& message, std::u16string status) {
    TSeenMessage seen;
    seen.FStatus = std::move(status);
    // Without a main part the result holds the status alone, and the judge sees empty lists and
    // texts.
    if (!message.MainPart()) return seen;
    seen.FFrom = Seen(message.From());
    seen.FTo = Seen(message.To_());
    seen.FCc = Seen(message.CC());
    seen.FBcc = Seen(message.BCC());
    seen.FSubject = message.Subject();
    seen.FPlain = message.PlainMessage();
    seen.FHtml = message.HtmlMessage();
    seen.FRtf = message.RtfMessage();
    for (const auto& attachment : message.MailAttachments()) {
        seen.FAttachments.Add({attachment->FFileName, attachment->ContentID(), attachment->FContentType,
                               attachment->FEmbedded, Widen(Base64Encode(attachment->FContentStream.View()))});
    }
    return seen;
}

void Save(const fs::path& file, std::string_view content) {
    // Binary mode keeps CRLF and other bytes as they are on each platform. The temporary stream
    // closes at the end of the statement, so the file is complete when Save returns.
    std::ofstream(file, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

// ---- Mails built in memory, as hosts build them ----

std::shared_ptr<TOrnMailAttachment> Attachment(std::u16string name, std::string content,
                                               std::u16string contentId = {}) {
    auto attachment = std::make_shared<TOrnMailAttachment>();
    attachment->FFileName = std::move(name);
    attachment->FContentStream = TMemoryStream(TSharedBytes(std::move(content)));
    // A content ID makes the file an embedded PNG image; without one the type fields stay unset.
    if (!contentId.empty()) {
        attachment->SetContentID(contentId);
        attachment->FEmbedded = true;
        attachment->FContentType = u"image";
        attachment->FContentSubType = u"png";
    }
    return attachment;
}

// Holds each byte value repeat times, including zero, lone CR and LF: 3 gives 768 bytes, 4096
// gives 1 MiB.
std::string AllBytes(size_t repeat) {
    std::string bytes;
    for (size_t i = 0; i < 256 * repeat; ++i) bytes += static_cast<char>(i % 256);
    return bytes;
}

using TBuild = std::function<void(TOrnMailMessage&)>;

// Each entry pairs a name with a function that fills a new message. The name becomes part of two
// output file names, so it must be unique and usable in a path.
const std::pair<const char*, TBuild> kModels[] = {
    {"plain",
     [](TOrnMailMessage& m) {
         m.From()->AddAddress(u"", u"a@x.de");
         m.To_()->AddAddress(u"", u"b@x.de");
         m.SetSubject(u"Kurz");
         m.SetPlainMessage(u"Nur Text.\r\nZweite Zeile.");
     }},
    {"html_images_and_files",
     [](TOrnMailMessage& m) {
         m.From()->AddAddress(u"Müller, Hans", u"hans@x.de");
         for (const char16_t* to : {u"a@x.de", u"b@x.de", u"c@x.de"}) m.To_()->AddAddress(u"", to);
         // In an address list a bare colon introduces a group, so this alias cannot stand there
         // unprotected.
         m.CC()->AddAddress(u"Firma: Einkauf", u"e@x.de");
         m.BCC()->AddAddress(u"Zoë 😀", u"z@x.de");
         m.SetSubject(u"Angebot für Büromöbel – 5 € 😀");
         m.SetPlainMessage(u"Grüße\r\nHans");
         m.SetHtmlMessage(u"<p>Grüße <img src=\"cid:logo1\"><img src=\"cid:logo2\"></p>");
         m.MailAttachments().AddNumbered(Attachment(u"logo1.png", AllBytes(3), u"logo1"));
         // The pair of brackets is dropped when the ID is set, so it still matches cid:logo2 in
         // the HTML.
         m.MailAttachments().AddNumbered(Attachment(u"logo2.png", "\x89PNG", u"<logo2>"));
         m.MailAttachments().AddNumbered(Attachment(u"Übersicht März.pdf", "%PDF-1.4\r\n" + AllBytes(40)));
         // The name has 80 characters and no space to fold at, more than the 78 advised for a
         // header line.
         m.MailAttachments().AddNumbered(
             Attachment(u"Quartalsbericht_Abteilung01_Abteilung02_Abteilung03_Abteilung04_Abteilung05.xlsx", "xlsx"));
     }},
    {"html_only_with_rtf",
     [](TOrnMailMessage& m) {
         m.From()->AddAddress(u"", u"a@x.de");
         m.To_()->AddAddress(u"Bob", u"b@x.de");
         // An empty subject, and no plain body either: the mail consists of HTML and RTF alone.
         m.SetSubject(u"");
         m.SetHtmlMessage(u"<html><body>Nur HTML</body></html>");
         m.SetRtfMessage(u"{\\rtf1\\ansi Gr\\'fc\\'dfe}");
     }},
    {"awkward_names",
     [](TOrnMailMessage& m) {
         // Unquoted, the comma would split this alias into two recipients.
         m.From()->AddAddress(u"e@evil.de, Bob", u"bob@x.de");
         m.To_()->AddAddress(u"Meier; Hans", u"m@x.de");
         // A word longer than a short header line, which once left an empty line in the header.
         m.CC()->AddAddress(u"Dr. A. Meier " + std::u16string(90, u'x'), u"meier@x.de");
         // Looks like header parameters but is plain subject text, and has to come back as such.
         m.SetSubject(u"Rechnung Nr. 5 vom 3. Mai; \"Entwurf\" (neu)");
         m.SetPlainMessage(u"x");
         // The quotes and the semicolon could end the file name parameter early and start another.
         m.MailAttachments().AddNumbered(Attachment(u"a \"quoted\"; name=b.txt", "one"));
         // This name has the shape of an encoded word but is meant literally.
         m.MailAttachments().AddNumbered(Attachment(u"=?utf-8?Q?not_a_word?=.txt", "two"));
         m.MailAttachments().AddNumbered(Attachment(u"same.txt", "three"));
         // A second file of the same name checks that both are kept, each with its own content.
         m.MailAttachments().AddNumbered(Attachment(u"same.txt", "four"));
         // An empty file is still an attachment.
         m.MailAttachments().AddNumbered(Attachment(u"leer.bin", ""));
         m.MailAttachments().AddNumbered(Attachment(u"日本語の資料.docx", "five"));
     }},
    {"line_breaks_in_header_text",
     [](TOrnMailMessage& m) {
         // Written raw, the line break would begin a header field of its own. The judge can tell
         // from the parsed header where the text went.
         m.From()->AddAddress(u"Bob\r\nBcc: evil@x.de", u"bob@x.de");
         m.To_()->AddAddress(u"", u"m@x.de");
         m.SetSubject(u"Hallo\r\nBcc: evil@x.de");
         m.SetPlainMessage(u"x");
         m.MailAttachments().AddNumbered(Attachment(u"a\r\nX-Evil: 1.txt", "one"));
     }},
    {"many_recipients_and_long_lines",
     [](TOrnMailMessage& m) {
         m.From()->AddAddress(u"Absender", u"a@x.de");
         for (int i = 0; i < 40; ++i) {
             m.To_()->AddAddress(u"Empfänger Nummer " + IntToStr(i), u"r" + IntToStr(i) + u"@example.de");
         }
         // The 300 letters take 600 bytes in UTF-8, while one encoded word may have 75 characters,
         // so the subject needs many of them.
         m.SetSubject(std::u16string(300, u'ä'));
         // Both lines exceed the 998 characters that a mail line may have, so the body needs a
         // transfer encoding that breaks them.
         m.SetPlainMessage(std::u16string(5000, u'x') + u"\r\n" + std::u16string(3000, u'ü'));
         m.MailAttachments().AddNumbered(Attachment(u"big.bin", AllBytes(4096)));
     }},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mail_model_roundtrip IN OUT\n");
        return 2;
    }
    // The output folder must already exist; nothing here creates it.
    const fs::path out = argv[2];
    for (const auto& entry : fs::directory_iterator(argv[1])) {
        // The comparison is exact, so a file ending in ".EML" is passed over.
        if (entry.path().extension() != ".eml") continue;
        std::string content(fs::file_size(entry.path()), '\0');
        std::ifstream(entry.path(), std::ios::binary)
            .read(content.data(), static_cast<std::streamsize>(content.size()));
        // Declared outside the try block so that both output files are written even after an
        // exception.
        TSeenMessage seen;
        std::string sent;
        try {
            std::shared_ptr<TOrnMailMessage> message;
            {
                // The stream and the converter end with this block, before the message is written
                // again. The message therefore has to hold all it needs by itself.
                TMemoryStream source{TSharedBytes(std::move(content))};
                const TOrnMailMessageConverter reader(&source, false);
                message = reader.MailMessage();
                // The picture is taken before the message is assembled, so it shows what reading
                // alone produced.
                seen = Seen(*message, u"parse " + IntToStr(reader.BuildStatus()));
            }
            // What the SMTP road sends: the message's own parts, written after the model has read them.
            TAnsiStringMIMEStream stream;
            seen.FStatus += u" assemble " + IntToStr(message->AssembleMessage(&stream, false));
            sent = stream.View();
        } catch (const Exception& error) {
            // Replaces the status but keeps fields already gathered: if assembling throws, the
            // JSON still shows the parsed mail, and the .sent file is empty.
            seen.FStatus = u"exception " + error.Message();
        }
        // The base name is kept: a.eml gives a.json and a.sent.
        Save(out / entry.path().filename().replace_extension(".json"), ToJson(seen));
        Save(out / entry.path().filename().replace_extension(".sent"), sent);
    }
    for (const auto& [name, build] : kModels) {
        auto message = std::make_shared<TOrnMailMessage>();
        build(*message);
        // The constructor does the whole conversion, so text and status are ready at once. No
        // exception is caught in this loop; one would end the run.
        const TOrnModelToMimeConverter writer(message, false, false);
        Save(out / (std::string("model_") + name + ".eml"), Narrow(writer.MailMessageString()));
        Save(out / (std::string("model_") + name + ".json"),
             ToJson(Seen(*message, u"assemble " + IntToStr(writer.BuildStatus()))));
    }
    return 0;
}
