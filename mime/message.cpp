/*
 * Keeps the message-level state of a mail on the header of its main part and leaves the body work
 * to that part. ParseMessage cuts off the header block, has a part made to suit it and lets that
 * part parse the rest; AssembleMessage completes charset and fields, then lets the part write
 * itself. Subject, dates, identifiers and address lists are read from and written to that header
 * at each call, so they vanish with the main part. InitMessageDefaults resets the writing
 * settings, and Clear, SetMainPart and ParseMessage all run it, so callers choose their settings
 * after those calls.
 */
#include "mime/message.h"

#include <climits>
#include <cstdio>
#include <vector>

#include "mime/header_text.h"
#include "platform/runtime/file.h"
#include "platform/runtime/system.h"
#include "platform/runtime/text.h"
#include "platform/security/internet_date.h"
#include "platform/security/random.h"

namespace orn {

TMimeMessage::TMimeMessage(bool bCreateMainPart, std::u16string_view XMailer) {
    if (bCreateMainPart) {
        fMainPart = std::make_unique<TMimePart>(this, nullptr);
        fMainPart->SetContentType(u"text", true);
        fMainPart->SetContentSubtype(u"plain", true);
    }
    // The part must exist by now, because the defaults write MIME-Version, X-Mailer, Date and
    // Message-ID into its header. Inside a constructor this call reaches the version of this
    // class, even when a derived class overrides it.
    InitMessageDefaults(XMailer);
    DefaultContentType = u"text/plain";
    // InitMessageDefaults and Clear leave these options alone, so they still hold when
    // ParseMessage hands them to the header.
    ExtendedOptions = kAllExtendedOptions;
}

TMimeMessage::TMimeMessage(std::unique_ptr<TMimePart> AMainPart, std::u16string_view XMailer) {
    if (!AMainPart) {
        AMainPart = std::make_unique<TMimePart>(this, nullptr);
        AMainPart->SetContentType(u"text", true);
        AMainPart->SetContentSubtype(u"plain", true);
    }
    fMainPart = std::move(AMainPart);
    // The part may have been made without any message, as CreateWithMainPart does, so it is bound
    // to this one before the defaults touch its header.
    fMainPart->Attach(this, nullptr);
    InitMessageDefaults(XMailer);
    DefaultContentType = u"text/plain";
    MIMEPrefix.clear();
}

TMimeMessage::~TMimeMessage() = default;

void TMimeMessage::InitMessageDefaults(std::u16string_view XMailer) {
    // Without a main part just the settings below are reset; XMailer is then dropped, not kept for
    // a part that comes later.
    if (fMainPart) {
        TMimeHeader* header = fMainPart->Header();
        header->SetField(u"MIME-Version", u"1.0");
        header->SetField(u"X-Mailer", XMailer.empty() ? kDefaultXMailer : XMailer);
        SetDate({});
        SetMessageID(GenerateMessageID());
    }
    HeaderEncoding = heAutoDetect;
    Charset = u"iso-8859-1";
    BodyEncoding.clear();
    AttachEncoding = u"base64";
    FRequestReadReceipt = false;
    FRequestDeliveryReceipt = false;
}

// With bClearMainPart false the part and its body stay, but its Date, Message-ID and X-Mailer are
// written anew.
void TMimeMessage::Clear(bool bClearMainPart) {
    if (bClearMainPart) fMainPart.reset();
    fOptions = 0;
    InitMessageDefaults(u"");
}

std::u16string TMimeMessage::GenerateMessageID() {
    const TDateTimeParts p = DecodeDateTime(Now());
    char text[64];
    // The time to the millisecond comes before the @ and two random numbers after it: 5 March
    // 2024, 14:07:09.045 with 12 and 3456 gives 202403051407090045@00123456. That is 27 characters
    // for a four-digit year, well within the buffer.
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%04d@%04u%04u", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                  p.Second, p.Millisecond, RandomBelow(10000), RandomBelow(10000));
    return Widen(text);
}

TMimePart* TMimeMessage::SetMainPart(std::unique_ptr<TMimePart> AMainPart) {
    std::u16string mailer;
    if (fMainPart) {
        // The mailer name is copied out before the old part is destroyed, so that the new part
        // carries it on. An empty name makes InitMessageDefaults fall back to the default one.
        if (const TMimeHeaderField* field = fMainPart->GetHeaderField(u"X-Mailer")) mailer = field->Value();
    }
    fMainPart = std::move(AMainPart);
    // A null part leaves the message without content and its settings as they were.
    if (!fMainPart) return nullptr;
    fMainPart->Attach(this, nullptr);
    InitMessageDefaults(mailer);
    return fMainPart.get();
}

// The clone is complete before SetMainPart lets go of the old part, so a part of this same message
// may be passed.
TMimePart* TMimeMessage::SetMainPartCopy(const TMimePart& AMainPart) { return SetMainPart(AMainPart.Clone()); }

void TMimeMessage::Assign(const TMimeMessage& Source) {
    // Copies content only: Charset, the encodings and the options stay those of this message.
    // Nothing happens unless both sides have a main part.
    if (fMainPart && Source.fMainPart) fMainPart->Assign(*Source.fMainPart);
}

// ---- Header text ----

TMimeHeaderField* TMimeMessage::GetHeaderField(std::u16string_view AName) const {
    return fMainPart ? fMainPart->GetHeaderField(AName) : nullptr;
}

std::u16string TMimeMessage::FieldValue(std::u16string_view Name) const {
    const TMimeHeaderField* field = GetHeaderField(Name);
    // A missing field and an empty one give the same answer; GetHeaderField tells them apart.
    return field ? field->Value() : u"";
}

TMimeHeaderField* TMimeMessage::SetFieldText(std::u16string_view Name, std::u16string_view Value) {
    return fMainPart ? fMainPart->Header()->SetField(Name, Value) : nullptr;
}

std::u16string TMimeMessage::Unbracketed(std::u16string_view Name) const {
    // Blanks go first, so that the brackets stand at the very ends when they are looked for.
    std::u16string value(Trim(FieldValue(Name)));
    UnbracketIfNeeded(value);
    return value;
}

TMimeHeaderField* TMimeMessage::SetBracketed(std::u16string_view Name, std::u16string_view Value) {
    // Brackets are added only where they are missing: both 1@2 and <1@2> are stored as <1@2>.
    return SetFieldText(Name, IsAngleBracketed(Value) ? std::u16string(Value) : u"<" + std::u16string(Value) + u">");
}

bool TMimeMessage::ReadDate(std::u16string_view Name, TDateTime& DateTime) const {
    DateTime = InternetDateToDateTime(FieldValue(Name));
    return DateTime.Value != 0;
}

TMimeHeaderField* TMimeMessage::WriteDate(std::u16string_view Name, TDateTime Value) {
    // Because 0 is replaced by the current time, the zero date itself can't be written.
    if (Value.Value == 0) Value = Now();
    return SetFieldText(Name, DateTimeToInternetDate(Value, LocalUtcOffsetMinutes()));
}

// ---- Addresses ----

TMailAddressList* TMimeMessage::AddressList(std::u16string_view Name) {
    if (!fMainPart) return nullptr;
    TMimeHeader* header = fMainPart->Header();
    // An existing list is handed out as it is. Otherwise an empty one is added to the header, so
    // even a caller that merely reads changes the header.
    if (TMailAddressList* list = header->GetMailAddressList(Name)) return list;
    auto list = std::make_unique<TMailAddressList>();
    list->SetFieldName(std::u16string(Name));
    return header->AddMailAddressList(std::move(list));
}

std::vector<TMailAddressList*> TMimeMessage::AddressLists(std::u16string_view Name) {
    // The getter makes the first list when there is none, so the answer is never empty with a main part.
    if (!AddressList(Name)) return {};
    return fMainPart->Header()->GetMailAddressLists(Name);
}

void TMimeMessage::SetAddressList(std::u16string_view Name, std::unique_ptr<TMailAddressList> Value) {
    if (!fMainPart || !Value) return;
    TMimeHeader* header = fMainPart->Header();
    // The name may be present as a text field as well as a list, so both are removed before the
    // new list goes in.
    header->DeleteField(Name);
    Value->SetFieldName(std::u16string(Name));
    header->DeleteMailAddressList(Name);
    header->AddMailAddressList(std::move(Value));
}

TMimePriority TMimeMessage::Priority() const {
    const TMimeHeaderField* field = GetHeaderField(u"X-Priority");
    if (!field) return mpNormal;
    // Only the text before the first blank counts: "1 (Highest)" gives "1". With no blank, find
    // answers npos and substr keeps the whole value. A "3" or an unknown value falls through to
    // normal.
    const std::u16string value = field->Value().substr(0, field->Value().find(u' '));
    if (value == u"1") return mpHighest;
    if (value == u"2") return mpHigh;
    if (value == u"4") return mpLow;
    if (value == u"5") return mpLowest;
    return mpNormal;
}

void TMimeMessage::SetPriority(TMimePriority Value) {
    // Indexed by TMimePriority, so the texts must stay in the order of that enum: mpLowest is 0
    // and picks "5 (Lowest)".
    static constexpr const char16_t* kTexts[] = {u"5 (Lowest)", u"4 (Low)", u"3 (Normal)", u"2 (High)", u"1 (Highest)"};
    if (fMainPart) fMainPart->Header()->SetField(u"X-Priority", kTexts[Value]);
}

bool TMimeMessage::HasReceipt(std::u16string_view Field, bool Flag) const {
    if (Flag) return true;
    if (!fMainPart) return false;
    TMimeHeader* header = fMainPart->Header();
    // The lists are searched by hand because AddressList would add an empty list, and the question
    // alone would then make the answer true.
    for (int32_t i = 0; i < header->MailAddressListCount(); ++i) {
        if (SameTextWide(header->GetMailAddressList(i)->FieldName(), Field)) return true;
    }
    return header->FieldExists(Field);
}

void TMimeMessage::SetReceipt(std::u16string_view Field, bool Value, bool& Flag) {
    // With no header to write to, the wish is kept in Flag, and AssembleMessage applies it once
    // there is a main part.
    if (!fMainPart) {
        Flag = Value;
        return;
    }
    std::u16string address;
    if (Value) {
        // Sender wins over From as soon as it has an entry. Both getters add an empty list to the
        // header when the field is absent.
        if (Sender()->Count() > 0)
            address = Sender()->GetAddress(0)->Address();
        else if (From()->Count() > 0)
            address = From()->GetAddress(0)->Address();
    }
    TMimeHeader* header = fMainPart->Header();
    // Reached when the receipt is switched off and also when it is wanted but no address is known
    // yet. In the second case Flag stays true, so AssembleMessage tries again after the sender has
    // been filled in.
    if (address.empty()) {
        header->DeleteMailAddressList(Field);
        header->DeleteField(Field);
        Flag = Value;
        return;
    }
    TMailAddressList* list = AddressList(Field);
    // Emptying the list first keeps a repeated call, such as the one from AssembleMessage, from
    // adding the address twice.
    list->Clear();
    list->AddAddress(u"", address);
}

bool TMimeMessage::RequestReadReceipt() const {
    return HasReceipt(u"Disposition-Notification-To", FRequestReadReceipt);
}
void TMimeMessage::SetRequestReadReceipt(bool Value) {
    SetReceipt(u"Disposition-Notification-To", Value, FRequestReadReceipt);
}
bool TMimeMessage::RequestDeliveryReceipt() const { return HasReceipt(u"Return-Receipt-To", FRequestDeliveryReceipt); }
void TMimeMessage::SetRequestDeliveryReceipt(bool Value) {
    SetReceipt(u"Return-Receipt-To", Value, FRequestDeliveryReceipt);
}

int32_t TMimeMessage::AttachmentsCount() const {
    if (!fMainPart) return 0;
    // A multipart counts the attachments below it; a lone part can only count itself.
    if (fMainPart->IsMultipart()) return fMainPart->AttachmentsCount();
    return fMainPart->IsAttachment() ? 1 : 0;
}

TMimePart* TMimeMessage::GetAttachment(int32_t Index) const {
    if (!fMainPart) return nullptr;
    if (fMainPart->IsMultipart()) return fMainPart->GetAttachment(Index);
    return fMainPart->IsAttachment() ? fMainPart.get() : nullptr;
}

TDateTime TMimeMessage::GetMessageReceivedTime() const {
    const TMimeHeaderField* field = GetHeaderField(u"Received");
    if (!field) return {};
    // The date follows the last semicolon, as in "from a by b; Tue, 5 Mar 2024 10:00:00 +0000", so
    // earlier semicolons in the field do no harm.
    const size_t semicolon = field->Value().rfind(u';');
    if (semicolon == std::u16string::npos) return {};
    return InternetDateToDateTime(field->Value().substr(semicolon + 1));
}

TDateTime TMimeMessage::GetMessageSentTime() const {
    if (!fMainPart) return {};
    TMimeHeader* header = fMainPart->Header();
    // Mail servers put their Received field on top of the older ones, so searching from the end
    // meets the earliest hop first, the one nearest to the sending.
    for (int32_t i = header->FieldsCount() - 1; i >= 1; --i) {
        const TMimeHeaderField* field = header->GetField(i);
        if (!SameTextWide(field->Name(), u"Received")) continue;
        const size_t semicolon = field->Value().rfind(u';');
        if (semicolon != std::u16string::npos) {
            const TDateTime time = InternetDateToDateTime(field->Value().substr(semicolon + 1));
            if (time.Value != 0) return time;
        }
        // Just that one Received field is tried. If it has no usable date, the Date field answers
        // below, not a later hop, whose time could be well after the sending.
        break;
    }
    TDateTime date;
    GetDate(date);
    return date;
}

TMailAddress* TMimeMessage::GetReplyToMailAddress() {
    if (!fMainPart) return nullptr;
    TMimeHeader* header = fMainPart->Header();
    if (header->FieldExists(u"Reply-To")) {
        TMailAddressList* list = header->GetMailAddressList(u"Reply-To");
        if (list && list->Count() > 0) return list->GetAddress(0);
    }
    if (header->FieldExists(u"From")) {
        TMailAddressList* list = header->GetMailAddressList(u"From");
        // From is taken here only when it names a single author. With two authors and a Sender,
        // the Sender's address is the answer.
        if (list && list->Count() == 1) return list->GetAddress(0);
    }
    if (header->FieldExists(u"Sender")) {
        TMailAddressList* list = header->GetMailAddressList(u"Sender");
        if (list && list->Count() > 0) return list->GetAddress(0);
    }
    // The last resort is the first of several authors, when neither Reply-To nor Sender gave an
    // address.
    TMailAddressList* from = header->GetMailAddressList(u"From");
    return from && from->Count() > 0 ? from->GetAddress(0) : nullptr;
}

// ---- Writing and reading ----

TMimeResult TMimeMessage::AssembleMessage(TStream* Destination, bool bAssembleSource) {
    return AssembleMessage(Destination, Charset, HeaderEncoding, BodyEncoding, AttachEncoding, bAssembleSource);
}

TMimeResult TMimeMessage::AssembleMessage(TStream* Destination, std::u16string_view ACharset,
                                          THeaderEncoding AHeaderEncoding, std::u16string_view ABodyEncoding,
                                          std::u16string_view AAttachEncoding, bool bAssembleSource) {
    if (!fMainPart) return 3;
    // Parts are written straight into the destination; a failure takes back what they wrote.
    const int64_t start = Destination ? Destination->Position() : 0;
    // Cutting the stream back to start undoes the writing only if it began at the end. Bytes
    // overwritten in the middle could not be restored, so such a stream is left alone.
    const bool appending = Destination && start == Destination->Size();
    try {
        // Receipts asked for before a main part or a sender was known get their address now,
        // before the header is written.
        if (FRequestReadReceipt) SetRequestReadReceipt(true);
        if (FRequestDeliveryReceipt) SetRequestDeliveryReceipt(true);
        const std::u16string charset = !ACharset.empty()  ? std::u16string(ACharset)
                                       : !Charset.empty() ? Charset
                                                          : u"us-ascii";
        // The writer labels bodies with Content fields, which readers honour only under MIME-Version.
        if (!fMainPart->GetHeaderField(u"MIME-Version")) fMainPart->Header()->SetField(u"MIME-Version", u"1.0");
        // The arguments may be this message's own settings, which the receipts above do not touch.
        const std::u16string body(ABodyEncoding), attach(AAttachEncoding);
        // A parsed mail comes out about as large as it came in: room for that at once spares the copies of growing.
        const size_t parsed = fMainPart->fSourceHeader.size() + fMainPart->fSourceBody.size();
        // Small mails are left to grow by themselves. The spare sixteenth leaves room for changes:
        // 160000 parsed bytes reserve 170000. The cap is there because Reserve takes a 32-bit
        // size.
        if (auto* memory = dynamic_cast<TCustomMemoryMIMEStream*>(Destination); memory && parsed > (1 << 16)) {
            memory->Reserve(static_cast<int32_t>(std::min<size_t>(parsed + parsed / 16, INT32_MAX)));
        }
        return fMainPart->Assemble(Destination, charset, AHeaderEncoding, body, attach, bAssembleSource);
    } catch (...) {
        // An exception costs the message its content as well: the main part is gone and the
        // settings are back at their defaults when the caller sees it. An error returned as a
        // result code does not come this way.
        Clear(true);
        if (appending) {
            Destination->SetSize(start);
            Destination->SetPosition(start);
        }
        throw;
    }
}

TMimeResult TMimeMessage::ParseMessage(TStream* Source, std::u16string_view HeaderCharset,
                                       std::u16string_view BodyCharset, TMimeParsingOptions AOptions,
                                       bool IgnoreHeaderNativeCharset, bool IgnoreBodyNativeCharset,
                                       bool bActivatePartHandlers) {
    Clear(true);
    // Must follow Clear, which sets fOptions to 0.
    fOptions = AOptions;
    try {
        if (!Source) throw EMimeError(u"No MIME source");
        TParseInput input;
        input.Source = Source;
        input.Origin = Source->Position();
        input.Data = Source->ReadToEnd();
        // A view into input.Data, so input has to stay alive and unchanged while the header and
        // the parts are parsed from it.
        const std::string_view text = input.Data.View();
        auto header = std::make_unique<TMimeHeader>();
        header->SetAllowLongLines(ExtendedOptions & meoAllowLongHeaderLines);
        header->SetCombineParameters(ExtendedOptions & meoCombineHeaderParameters);
        header->SetStreamPosBegin(static_cast<int32_t>(input.Origin));
        // The header block: up to the first empty line (LF alone counts as a line end).
        const size_t headerEnd = MimeHeaderBlockEnd(text, 0, text.size());
        header->SetBodyLen(static_cast<int32_t>(headerEnd));
        std::u16string charset(HeaderCharset);
        header->Parse(text.substr(0, headerEnd), charset, IgnoreHeaderNativeCharset);
        // An empty charset leaves the iso-8859-1 that Clear has just set.
        if (!charset.empty()) Charset = charset;
        // The part is chosen by looking at the parsed header, which is still owned here; ownership
        // passes to the part only with ParseFrom.
        std::unique_ptr<TMimePart> main = TMimePart::CreatePartForHeader(header.get(), this, nullptr);
        if (!main) throw EMimeError(u"No part for the MIME header");
        fMainPart = std::move(main);
        size_t position = headerEnd;
        const TMimeResult result =
            fMainPart->ParseFrom(std::move(header), input, position, u"", HeaderCharset, BodyCharset, AOptions,
                                 IgnoreHeaderNativeCharset, IgnoreBodyNativeCharset, bActivatePartHandlers, 0);
        fMainPart->fSourceHeader = input.Data.Slice(0, headerEnd);
        // position counts from the start of text, not of the stream. With an Origin of 100 and a
        // position of 2500 the source is left at 2600.
        Source->SetPosition(input.Origin + position);
        return result;
    } catch (const Exception&) {
        Clear(true);
        // Tests the argument, since Clear has already wiped fOptions. The bare throw passes on the
        // original exception with its own type.
        if (AOptions & mpoRaiseError) throw;
        return 8;
    }
}

}  // namespace orn
