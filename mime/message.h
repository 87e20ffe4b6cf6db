// A MIME message: the main part of a part tree, the message-level header fields on its header, the defaults for
// writing, and the engine's two entry points, ParseMessage (text to message) and AssembleMessage (message to text).
//
//     TMimeMessage message(true, u"");
//     TAnsiStringMIMEStream source(std::move(mimeText));
//     message.ParseMessage(&source, u"", u"", mpoStoreStream | mpoLoadData | mpoCalcDataSize | mpoRaiseError);
//     TAnsiStringMIMEStream out;
//     if (message.AssembleMessage(&out, false) != 0) ...  // 1: some text could not be written as it was
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "mime/part.h"
#include "platform/runtime/date_time.h"

namespace orn {

// Bits to be combined with |. ParseMessage reads the long-line and combining bits before it parses
// the header, so setting them later has no effect on a mail already read.
enum TMimeExtendedOption : uint32_t {
    meoIgnore7bit = 1,
    meoAllowLongHeaderLines = 2,
    meoCombineHeaderParameters = 4,
};
using TMimeExtendedOptions = uint32_t;
inline constexpr TMimeExtendedOptions kAllExtendedOptions =
    meoIgnore7bit | meoAllowLongHeaderLines | meoCombineHeaderParameters;

// Runs from lowest to highest, against the digits of X-Priority, where 1 is the highest and 5 the
// lowest. SetPriority uses the values as array indexes, so they must start at 0 without gaps.
enum TMimePriority { mpLowest, mpLow, mpNormal, mpHigh, mpHighest };

// Written whenever the mailer name is empty, which includes each call of Clear that keeps the main
// part.
inline constexpr const char16_t* kDefaultXMailer = u"Orn MailDLL, version: 16.0.327.0";

// Owns the part tree through its main part and may be without one. The field getters then answer
// empty or null and the setters do nothing, except that receipt requests are remembered. Pointers
// to parts, fields and lists are borrowed from the tree.
class TMimeMessage {
public:
    // With bCreateMainPart false, XMailer is not used, and AssembleMessage answers 3 until
    // SetMainPart or ParseMessage has supplied a part.
    TMimeMessage(bool bCreateMainPart, std::u16string_view XMailer);
    // The message owns AMainPart; without one a text/plain part is made.
    TMimeMessage(std::unique_ptr<TMimePart> AMainPart, std::u16string_view XMailer);
    explicit TMimeMessage(std::u16string_view XMailer = u"") : TMimeMessage(true, XMailer) {}
    virtual ~TMimeMessage();
    // Parts are attached to the address of their message, so it can be neither copied nor moved.
    // SetMainPartCopy and Assign carry content from one message to another.
    TMimeMessage(const TMimeMessage&) = delete;
    TMimeMessage& operator=(const TMimeMessage&) = delete;

    // A message whose main part is a new part of the class TPart.
    template <class TPart>
    static std::unique_ptr<TMimeMessage> CreateWithMainPart(std::u16string_view XMailer = u"") {
        // TPart needs a constructor without arguments; the part exists before its message, whose
        // constructor attaches it.
        return std::make_unique<TMimeMessage>(std::make_unique<TPart>(), XMailer);
    }

    // Gives the bare identifier; SetMessageID puts the angle brackets round it.
    static std::u16string GenerateMessageID();

    // Also run by ParseMessage at its start and on failure, and by AssembleMessage on an
    // exception, so an override must cope with a half-built message.
    virtual void Clear(bool bClearMainPart);
    TMimeResult AssembleMessage(TStream* Destination, bool bAssembleSource);
    // The short form above calls this one with the message's own settings, so an override serves
    // both. An empty ACharset means the Charset member, and us-ascii if that is empty too.
    virtual TMimeResult AssembleMessage(TStream* Destination, std::u16string_view ACharset,
                                        THeaderEncoding HeaderEncoding, std::u16string_view BodyEncoding,
                                        std::u16string_view AttachEncoding, bool bAssembleSource);
    // A malformed text answers 8, or raises with mpoRaiseError. With mpoLoadData the message does not need the
    // source afterwards.
    TMimeResult ParseMessage(TStream* Source, std::u16string_view HeaderCharset, std::u16string_view BodyCharset,
                             TMimeParsingOptions AOptions, bool IgnoreHeaderNativeCharset = false,
                             bool IgnoreBodyNativeCharset = false, bool bActivatePartHandlers = false);

    // Valid until the main part is replaced or cleared, which ParseMessage does even when it
    // fails.
    TMimePart* MainPart() const { return fMainPart.get(); }
    // Returns the part now owned, or null if null was given. A new part gets a fresh Date and
    // Message-ID in its header, and Charset and the encodings go back to their defaults.
    TMimePart* SetMainPart(std::unique_ptr<TMimePart> AMainPart);
    TMimePart* SetMainPartCopy(const TMimePart& AMainPart);
    void Assign(const TMimeMessage& Source);

    // Header text.
    std::u16string Subject() const { return FieldValue(u"Subject"); }
    TMimeHeaderField* SetSubject(std::u16string_view Value) { return SetFieldText(u"Subject", Value); }
    std::u16string Comments() const { return FieldValue(u"Comments"); }
    TMimeHeaderField* SetComments(std::u16string_view Value) { return SetFieldText(u"Comments", Value); }
    std::u16string InReplyTo() const { return FieldValue(u"In-Reply-To"); }
    TMimeHeaderField* SetInReplyTo(std::u16string_view Value) { return SetFieldText(u"In-Reply-To", Value); }
    std::u16string Keywords() const { return FieldValue(u"Keywords"); }
    TMimeHeaderField* SetKeywords(std::u16string_view Value) { return SetFieldText(u"Keywords", Value); }
    std::u16string References() const { return FieldValue(u"References"); }
    TMimeHeaderField* SetReferences(std::u16string_view Value) { return SetFieldText(u"References", Value); }
    // Comes without the angle brackets that SetMessageID stores, so the two can be used as a pair.
    std::u16string MessageID() const { return Unbracketed(u"Message-ID"); }
    TMimeHeaderField* SetMessageID(std::u16string_view Value) { return SetBracketed(u"Message-ID", Value); }
    std::u16string ResentMessageID() const { return Unbracketed(u"Resent-Message-ID"); }
    TMimeHeaderField* SetResentMessageID(std::u16string_view Value) {
        return SetBracketed(u"Resent-Message-ID", Value);
    }
    std::u16string ReturnPath() const { return Unbracketed(u"Return-path"); }
    TMimeHeaderField* SetReturnPath(std::u16string_view Value) { return SetBracketed(u"Return-path", Value); }
    // DateTime is overwritten in either case; it holds 0 when the answer is false.
    bool GetDate(TDateTime& DateTime) const { return ReadDate(u"Date", DateTime); }
    bool GetResentDate(TDateTime& DateTime) const { return ReadDate(u"Resent-Date", DateTime); }
    // 0 means now.
    TMimeHeaderField* SetDate(TDateTime ADateTime = {}) { return WriteDate(u"Date", ADateTime); }
    TMimeHeaderField* SetResentDate(TDateTime ADateTime = {}) { return WriteDate(u"Resent-Date", ADateTime); }
    std::u16string GetCustomHeader(std::u16string_view HeaderName) const { return FieldValue(HeaderName); }
    std::u16string GetHeaderFieldValue(std::u16string_view Name) const { return FieldValue(Name); }
    TMimeHeaderField* SetCustomHeader(std::u16string_view HeaderName, std::u16string_view HeaderValue) {
        return SetFieldText(HeaderName, HeaderValue);
    }
    void _SetCustomHeader(std::u16string_view HeaderName, std::u16string_view HeaderValue) {
        SetFieldText(HeaderName, HeaderValue);
    }
    TMimeHeaderField* GetHeaderField(std::u16string_view AName) const;

    // Address lists; a getter always gives a list the header owns (nothing without main part).
    TMailAddressList* AddressList(std::u16string_view Name);
    // Every list of that name, the getter's first; more than one when the mail repeats the field.
    std::vector<TMailAddressList*> AddressLists(std::u16string_view Name);
    // Takes ownership and gives the list the field name Name, whatever name it had. A null Value
    // changes nothing, so it does not serve to remove a field.
    void SetAddressList(std::u16string_view Name, std::unique_ptr<TMailAddressList> Value);
    // Like the getters below, not const, because it may have to add the list. The pointer belongs
    // to the header and must not be deleted.
    TMailAddressList* From() { return AddressList(u"From"); }
    TMailAddressList* Sender() { return AddressList(u"Sender"); }
    TMailAddressList* To_() { return AddressList(u"To"); }
    TMailAddressList* CC() { return AddressList(u"CC"); }
    TMailAddressList* BCC() { return AddressList(u"BCC"); }
    TMailAddressList* ReplyTo() { return AddressList(u"Reply-To"); }
    TMailAddressList* ResentFrom() { return AddressList(u"Resent-From"); }
    TMailAddressList* ResentSender() { return AddressList(u"Resent-Sender"); }
    TMailAddressList* ResentTo() { return AddressList(u"Resent-To"); }
    TMailAddressList* ResentCC() { return AddressList(u"Resent-CC"); }
    TMailAddressList* ResentBCC() { return AddressList(u"Resent-BCC"); }
    TMailAddressList* ResentReplyTo() { return AddressList(u"Resent-Reply-To"); }
    void SetFrom(std::unique_ptr<TMailAddressList> Value) { SetAddressList(u"From", std::move(Value)); }
    void SetSender(std::unique_ptr<TMailAddressList> Value) { SetAddressList(u"Sender", std::move(Value)); }
    void SetTo_(std::unique_ptr<TMailAddressList> Value) { SetAddressList(u"To", std::move(Value)); }
    void SetCC(std::unique_ptr<TMailAddressList> Value) { SetAddressList(u"CC", std::move(Value)); }
    void SetBCC(std::unique_ptr<TMailAddressList> Value) { SetAddressList(u"BCC", std::move(Value)); }
    void SetReplyTo(std::unique_ptr<TMailAddressList> Value) { SetAddressList(u"Reply-To", std::move(Value)); }

    TMimePriority Priority() const;
    void SetPriority(TMimePriority Value);
    // True also for a parsed mail that carries the field itself, not only after the setter.
    bool RequestReadReceipt() const;
    // Works best once Sender or From is filled in, because the receipt goes to that address.
    // Otherwise the request waits for AssembleMessage.
    void SetRequestReadReceipt(bool Value);
    bool RequestDeliveryReceipt() const;
    void SetRequestDeliveryReceipt(bool Value);

    int32_t AttachmentsCount() const;
    // Index selects only within a multipart. If the main part is itself the attachment, that part
    // is returned.
    TMimePart* GetAttachment(int32_t Index) const;
    TDateTime GetMessageReceivedTime() const;
    // The time of the earliest Received field if it can be read, else the Date field, else 0.
    TDateTime GetMessageSentTime() const;
    // Tries Reply-To, a single From, Sender, and then the first From. Unlike the list getters it
    // adds nothing to the header, and it answers null when no address is found.
    TMailAddress* GetReplyToMailAddress();

    // Each adds one attachment part; a message that is no multipart becomes one first.
    TMimePart* AttachData(std::u16string_view ContentType, std::u16string_view FileName,
                          std::shared_ptr<TStream> Stream, int32_t DataSize, bool bMakeCopy);
    TMimePart* AttachData(std::u16string_view ContentType, std::u16string_view FileName, std::u16string_view wsData);
    TMimePart* AttachData(std::u16string_view ContentType, std::u16string_view FileName, TSharedBytes Buffer,
                          int32_t Offset, int32_t Count);
    TMimePart* AttachFile(std::u16string_view ContentType, std::u16string_view FileName);

    // Plain settings.
    THeaderEncoding HeaderEncoding = heAutoDetect;
    // InitMessageDefaults sets this and the encodings again, so a changed default has to be
    // changed in both places. ParseMessage may replace it with the charset used for the header.
    std::u16string Charset = u"iso-8859-1";
    std::u16string BodyEncoding;
    std::u16string AttachEncoding = u"base64";
    // Starts at 0; the constructor with bCreateMainPart turns all options on, while the one that
    // takes a part leaves them off. Clear does not reset it.
    TMimeExtendedOptions ExtendedOptions = 0;
    std::u16string DefaultContentType = u"text/plain";
    std::u16string MIMEPrefix;
    TMimeParsingOptions Options() const { return fOptions; }

protected:
    // An override does not run during construction of this class, only from later calls such as
    // Clear and SetMainPart.
    virtual void InitMessageDefaults(std::u16string_view XMailer);

private:
    std::u16string FieldValue(std::u16string_view Name) const;
    TMimeHeaderField* SetFieldText(std::u16string_view Name, std::u16string_view Value);
    std::u16string Unbracketed(std::u16string_view Name) const;
    TMimeHeaderField* SetBracketed(std::u16string_view Name, std::u16string_view Value);
    bool ReadDate(std::u16string_view Name, TDateTime& DateTime) const;
    TMimeHeaderField* WriteDate(std::u16string_view Name, TDateTime Value);
    // Flag is the member that remembers the request while it can't be put in the header.
    void SetReceipt(std::u16string_view Field, bool Value, bool& Flag);
    bool HasReceipt(std::u16string_view Field, bool Flag) const;
    // Makes the main part a multipart/mixed that holds the former main part.
    void BecomeMultipart();
    void DecorateAttachment(TMimePart* Part, std::u16string_view ContentType, std::u16string_view FileName);
    template <class Add>
    TMimePart* Attach(std::u16string_view ContentType, std::u16string_view FileName, Add&& add);

    // Null is a regular state, after Clear(true) for instance, so each use has to check it first.
    std::unique_ptr<TMimePart> fMainPart;
    // The options of the last ParseMessage; 0 after Clear and so after a failed parse.
    TMimeParsingOptions fOptions = 0;
    // These two mark requests that AssembleMessage must still apply. False does not mean that no
    // receipt is requested, since the field may already be in the header.
    bool FRequestDeliveryReceipt = false;
    bool FRequestReadReceipt = false;
};

}  // namespace orn
