#include "mapi/browse/contents.h"

#include "mapi/browse/browse_log.h"
#include "mapi/browse/session_controller.h"
#include "platform/mapi/error.h"
#include "platform/mapi/session.h"
#include "platform/runtime/text.h"

namespace orn {
namespace {

using namespace browse;

constexpr ULONG PR_SENT_REPRESENTING_EMAIL_ADDRESS_W_ = 0x0065001F;
constexpr ULONG PR_INTERNET_MESSAGE_ID_W_ = 0x1035001F;
constexpr ULONG kHidePaperclip = 0x8514;
constexpr ULONG kAccountDescription = 0x8580;

enum : uint8_t { mck_none, mck_mail, mck_report, mck_meetings };

mapi::TNamedProp CommonNamed(ULONG id, ULONG type) { return {mapi::PSETID_Common, static_cast<int32_t>(id), {}, type}; }

}  // namespace

// ---- The contents table ----

const OrnMapiContentTableVtbl TOrnMAPIMessageContentController::MethodTable = {
    QueryInterfaceSlot,
    AddRefSlot,
    ReleaseSlot,
    Slot<&TOrnMAPIMessageContentController::GetRowCount>,
    Slot<&TOrnMAPIMessageContentController::Reset>,
    Slot<&TOrnMAPIMessageContentController::GetNextContent>,
    Slot<&TOrnMAPIMessageContentController::GetSelectedContent>,
};

TOrnMAPIMessageContentController::TOrnMAPIMessageContentController(TMapiSessionRef ASession,
                                                                   std::shared_ptr<mapi::TMapiFolder> AOwner) {
    Logged(u"Create", [&] {
        Detail(u"Mapi-Message-Table Interface wird zugeordnet.");
        if (!AOwner) throw mapi::EMapiError(u"Der Ordner konnte nicht geöffnet werden.");
        Detail(u"Mapi-Message-Table Interface wird abgerufen.");
        FStore = AOwner->Store();
        FTable = AOwner->ContentsTable();
        Detail(u"Mapi-Session Interface wird zugeordnet.");
        FSession = std::move(ASession);
        FAccountTag = AOwner->ResolveNamed(CommonNamed(kAccountDescription, PT_UNICODE));
        const ULONG paperclip = AOwner->ResolveNamed(CommonNamed(kHidePaperclip, PT_BOOLEAN));
        const std::pair<std::u16string_view, ULONG> columns[] = {
            {u"PR_ENTRYID", PR_ENTRYID},
            {u"PR_SENDER_ENTRYID", PR_SENDER_ENTRYID},
            {u"PR_SENT_REPRESENTING_EMAIL_ADDRESS", PR_SENT_REPRESENTING_EMAIL_ADDRESS_W_},
            {u"PR_SENDER_NAME", PR_SENDER_NAME_W},
            {u"PR_SUBJECT", PR_SUBJECT_W},
            {u"PR_MESSAGE_SIZE", PR_MESSAGE_SIZE},
            {u"PR_IMPORTANCE", PR_IMPORTANCE},
            {u"PR_PRIORITY", PR_PRIORITY},
            {u"PR_MESSAGE_DELIVERY_TIME", PR_MESSAGE_DELIVERY_TIME},
            {u"PR_MESSAGE_FLAGS", PR_MESSAGE_FLAGS},
            {u"NPR_COMMON_HIDEPAPERCLIP", paperclip},
            {u"PR_DISPLAY_TO", PR_DISPLAY_TO_W},
            {u"PR_DISPLAY_CC", PR_DISPLAY_CC_W},
            {u"PR_DISPLAY_BCC", PR_DISPLAY_BCC_W},
            {u"NPR_COMMON_ACCOUNT_DESC", FAccountTag},
            {u"PR_INTERNET_MESSAGE_ID", PR_INTERNET_MESSAGE_ID_W_},
        };
        for (const auto& [name, tag] : columns) {
            LogSchema(name);
            // A store that never saw the named property has no column for it.
            if (PROP_TYPE(tag) != PT_ERROR) FTable->AddColumn(tag);
        }
        Log(lmtDetail, u"Feld \"%0:s\" wird zur Sortierung im Datenschema verwendet.", {u"PR_MESSAGE_DELIVERY_TIME"});
        FTable->Sort(PR_MESSAGE_DELIVERY_TIME, false);
        Reset();
    });
}

TRef<OrnMapiContent> TOrnMAPIMessageContentController::GetNextContent() {
    constexpr TCursorTexts kTexts = {kNoMoreMessages, u"Mapi-Message-Content Interface wird erzeugt.",
                                     u"Mapi-Message-Content Interface wird zugeordnet.", kNextMessage};
    return Next(
        u"GetNextContent", kTexts, [&] { return TOrnMAPIContent::Create(FSession, *this); }, [&] { return FSelected; });
}

TRef<OrnMapiContent> TOrnMAPIMessageContentController::GetSelectedContent() {
    return Logged(u"GetSelectedContent", TRef<OrnMapiContent>(), [&] {
        Detail(u"Mapi-Message-Content Interface wird abgerufen.");
        // Without a table there never was a message; the call fails like the cursor's others.
        Table();
        return FSelected;
    });
}

// ---- Messages ----

const OrnMapiContentVtbl TOrnMAPIContent::MethodTable = {
    QueryInterfaceSlot,
    AddRefSlot,
    ReleaseSlot,
    Slot<&TOrnMAPIContent::GetCarbonCopy>,
    Slot<&TOrnMAPIContent::GetDeliveryDate>,
    Slot<&TOrnMAPIContent::GetEntryID>,
    Slot<&TOrnMAPIContent::GetHasBeenRead>,
    Slot<&TOrnMAPIContent::GetImportance>,
    Slot<&TOrnMAPIContent::GetMailAccount>,
    Slot<&TOrnMAPIContent::GetMD5HashValue>,
    Slot<&TOrnMAPIContent::GetReceiver>,
    Slot<&TOrnMAPIContent::GetSender>,
    Slot<&TOrnMAPIContent::GetSize>,
    Slot<&TOrnMAPIContent::GetSubject>,
    Slot<&TOrnMAPIContent::Download>,
    Slot<&TOrnMAPIContent::GetContentKind>,
    Slot<&TOrnMAPIContent::GetInSendDirectory>,
    Slot<&TOrnMAPIContent::GetMimeStream>,
    Slot<&TOrnMAPIContent::SetProperty>,
    Slot<&TOrnMAPIContent::SaveChanges>,
};

TOrnMAPIContent::TOrnMAPIContent(TMapiSessionRef ASession, TOrnMAPIMessageContentController& AOwner) {
    Logged(u"Create", [&] {
        Log(lmtMessage, u"Abruf geschieht via Posteingang.");
        Detail(u"Mapi-Message-Content Interface wird zugeordnet.");
        Detail(u"Mapi-Message-Table Interface wird zugeordnet.");
        mapi::TMapiTable& table = AOwner.Table();
        Detail(u"Mapi-Session Interface wird zugeordnet.");
        FSession = std::move(ASession);
        FContentKind = mck_none;
        LogRead(u"PR_ENTRYID");
        FEntryID = TOleVariant::Bytes(table.Field(PR_ENTRYID).AsBytes());
        LogRead(u"PR_MESSAGE_DELIVERY_TIME");
        FDeliveryDate = mapi::UtcToLocal(table.Field(PR_MESSAGE_DELIVERY_TIME).AsDateTime());
        LogRead(u"PR_SUBJECT");
        FSubject = table.Field(PR_SUBJECT_W).AsString();
        LogRead(u"PR_IMPORTANCE");
        FImportance = ParseImportance(table);
        LogRead(u"PR_MESSAGE_FLAGS");
        const int32_t flags = table.Field(PR_MESSAGE_FLAGS).AsInteger();
        FHasBeenRead = flags & MSGFLAG_READ;
        FInSendDirectory = flags & MSGFLAG_SUBMIT;
        ParseSender(table);
        Detail(u"Message-Store Interface wird zugeordnet.");
        FMessageStore = AOwner.Store();
        LogRead(u"PR_DISPLAY_TO");
        FReceiver = table.Field(PR_DISPLAY_TO_W).AsString();
        LogRead(u"PR_DISPLAY_CC");
        FCarbonCopy = table.Field(PR_DISPLAY_CC_W).AsString();
        LogRead(u"PR_MESSAGE_SIZE");
        FSize = table.Field(PR_MESSAGE_SIZE).AsInteger();
        LogRead(u"PR_INTERNET_MESSAGE_ID");
        FMD5HashValue = table.Field(PR_INTERNET_MESSAGE_ID_W_).AsString();
        LogRead(u"NPR_COMMON_ACCOUNT_DESC");
        if (PROP_TYPE(AOwner.AccountTag()) != PT_ERROR) FMailAccount = table.Field(AOwner.AccountTag()).AsString();
        FMimeStream = std::make_unique<THostMemoryStream>();
    });
}

TOrnMAPIContent::~TOrnMAPIContent() {
    Logged(u"Destroy", [&] {
        if (FMimeStream) {
            FMimeStream.reset();
            Detail(u"Mime-Stream wird freigegeben.");
        }
        FMapiMessage.reset();
    });
}

int32_t TOrnMAPIContent::ParseImportance(mapi::TMapiTable& table) {
    return Logged(u"ParseImportance", 0, [&] {
        const mapi::TPropValue importance = table.Field(PR_IMPORTANCE);
        if (Trim(importance.AsString()).empty()) return 0;
        return importance.AsInteger() - 1;
    });
}

void TOrnMAPIContent::ParseSender(mapi::TMapiTable& table) {
    Logged(u"ParseSender", [&] {
        FSender.clear();
        Log(lmtDetail, u"%0:s aus dem Feld \"%1:s\" wird ausgelesen.",
            {u"E-Mail-Adresse", u"PR_SENT_REPRESENTING_EMAIL_ADDRESS"});
        FSender = table.Field(PR_SENT_REPRESENTING_EMAIL_ADDRESS_W_).AsString();
        if (Trim(FSender).empty() || FSender.find(u'@') != FSender.npos) return;
        // An address without "@", such as an Exchange address: the address book knows the SMTP address.
        Detail(u"Ungültiger Empfänger wurde entdeckt.");
        Detail(u"Outlook-Adressbuch Interface wird abgerufen.");
        const std::shared_ptr<mapi::TAddressBook> book = mapi::OpenAddressBook(*FSession);
        if (!book) {
            Detail(u"Der Abruf des Adressbuches ist fehlgeschlagen oder das Adressbuch ist leer.");
            return;
        }
        Log(lmtDetail, u"%0:s aus dem Feld \"%1:s\" wird ausgelesen.", {u"Empfänger", u"PR_SENDER_ENTRYID"});
        // What the address book cannot resolve keeps the address of the row.
        const mapi::TRecipientAddress address = book->RecipientAddress(table.Field(PR_SENDER_ENTRYID).AsBytes());
        if (address.Smtp) {
            Log(lmtDetail, u"%0:s aus dem Feld \"%1:s\" wird ausgelesen.", {u"STMP-Adresse", u"PR_SMTP_ADDRESS"});
        } else {
            Log(lmtDetail, u"%0:s aus dem Feld \"%1:s\" wird ausgelesen.", {u"E-Mail-Adresse", u"PR_EMAIL_ADDRESS"});
        }
        FSender = address.Address;
    });
}

template <class Value>
Value TOrnMAPIContent::Get(std::u16string_view method, std::u16string_view label, const Value& field, Value neutral) {
    return Logged(method, std::move(neutral), [&] {
        LogRead(label);
        return field;
    });
}

std::u16string TOrnMAPIContent::GetCarbonCopy() { return Get(u"GetCarbonCopy", u"CarbonCopy", FCarbonCopy); }
double TOrnMAPIContent::GetDeliveryDate() { return Get(u"GetDeliveryDate", u"DeliveryDate", FDeliveryDate.Value); }
TOleVariant TOrnMAPIContent::GetEntryID() { return Get(u"GetEntryID", u"Entry-ID", FEntryID, TOleVariant::Integer(0)); }
bool TOrnMAPIContent::GetHasBeenRead() { return Get(u"GetHasBeenRead", u"HasBeenRead", FHasBeenRead); }
int32_t TOrnMAPIContent::GetImportance() { return Get(u"GetImportance", u"Importance", FImportance); }
std::u16string TOrnMAPIContent::GetMailAccount() { return Get(u"GetMailAccount", u"Mail-Account", FMailAccount); }
std::u16string TOrnMAPIContent::GetMD5HashValue() { return Get(u"GetMD5HashValue", u"MD5-Hashvalue", FMD5HashValue); }
std::u16string TOrnMAPIContent::GetReceiver() { return Get(u"GetReceiver", u"Receiver", FReceiver); }
std::u16string TOrnMAPIContent::GetSender() { return Get(u"GetSender", u"Sender", FSender); }
int32_t TOrnMAPIContent::GetSize() { return Get(u"GetSize", u"Message-Size", FSize); }
std::u16string TOrnMAPIContent::GetSubject() { return Get(u"GetSubject", u"Subject", FSubject); }
uint8_t TOrnMAPIContent::GetContentKind() { return Get(u"GetContentKind", u"ContentKind", FContentKind); }
bool TOrnMAPIContent::GetInSendDirectory() {
    return Get(u"GetInSendDirectory", u"IsInSendingDirectory", FInSendDirectory);
}
OrnMemoryStream* TOrnMAPIContent::GetMimeStream() {
    return Logged(u"GetMimeStream", static_cast<OrnMemoryStream*>(nullptr), [&] {
        LogRead(u"Mime-Stream");
        if (!FMimeStream) throw mapi::EMapiError(u"Die Nachricht wurde nicht vollständig angelegt.");
        return static_cast<OrnMemoryStream*>(FMimeStream.get());
    });
}

bool TOrnMAPIContent::Download() {
    return Logged(u"Download", false, [&] {
        Log(lmtMessage, u"Abruf geschieht via Posteingang.");
        return DownloadFromMessageStore(FMessageStore);
    });
}

bool TOrnMAPIContent::DownloadFromMessageStore(const std::shared_ptr<mapi::TMapiStore>& AStore) {
    return Logged(u"DownloadFromMessageStore", false, [&] {
        Detail(u"Nachrichten-Content wird heruntergeladen und abgerufen.");
        if (!FMimeStream || !AStore) throw mapi::EMapiError(u"Die Nachricht wurde nicht vollständig angelegt.");
        if (!FMapiMessage) FMapiMessage = AStore->OpenMessage(VariantBytes(GetEntryID().Get()));
        LogRead(u"PR_MESSAGE_CLASS");
        const std::u16string messageClass = UpperCase(FMapiMessage->Prop(PR_MESSAGE_CLASS_W).AsString());
        if (messageClass.find(u"REPORT") != messageClass.npos) {
            LogKind(u"Bericht (keine Unterstützung)");
            FContentKind = mck_report;
            FMimeStream->Clear();
            return true;
        }
        if (messageClass.find(u"MEETING") != messageClass.npos) {
            LogKind(u"Termin (keine Unterstützung)");
            FContentKind = mck_meetings;
            FMimeStream->Clear();
            return true;
        }
        // A failed export must not look like a download: the host may delete the message after one.
        if (!ParseContentStream()) return false;
        if (FSize == 0) FSize = FMimeStream->Size;
        return true;
    });
}

bool TOrnMAPIContent::ParseContentStream() {
    return Logged(u"ParseContentStream", false, [&] {
        LogKind(u"E-Mail");
        FContentKind = mck_mail;
        // A second download must not keep the tail of a longer first one.
        FMimeStream->Clear();
        Detail(u"Export zum Mime-Stream wird als Unicode nach Standard RFC1521 durchgeführt.");
        const std::string mime = FMapiMessage->ExportToMime();
        if (mime.size() > static_cast<size_t>(INT32_MAX)) throw std::bad_alloc();
        FMimeStream->Write(mime.data(), static_cast<int32_t>(mime.size()));
        return true;
    });
}

void TOrnMAPIContent::SetProperty(uint64_t APropID, double AValue, bool RWUTCConvert) {
    Logged(u"SetProperty", [&] {
        Log(lmtDetail, u"Feld \"%0:s\" wird zugewiesen.", {u"Property-ID"});
        if (!FMapiMessage) throw mapi::EMapiError(u"Die Nachricht wurde noch nicht heruntergeladen.");
        const mapi::TPropKey key = mapi::ResolvePropKey(APropID);
        const TDateTime value = RWUTCConvert ? mapi::LocalToUtc({AValue}) : TDateTime{AValue};
        if (key.Named) {
            FMapiMessage->SetNamedDateProp(*key.Named, value);
        } else {
            FMapiMessage->SetDateProp(key.Tag, value);
        }
        Detail(RWUTCConvert ? u"Datum wird als Lokale UTC-Zeit konvertiert und überschrieben."
                            : u"Datum wird überschrieben.");
    });
}

void TOrnMAPIContent::SaveChanges(uint32_t AMode) {
    Logged(u"SaveChanges", [&] {
        if (!FMapiMessage) return;
        const std::u16string_view line =
            AMode == KEEP_OPEN_READONLY    ? u"Speicherung wird im Read-Only Modus durchgeführt."
            : AMode == KEEP_OPEN_READWRITE ? u"Speicherung wird im Read & Write Modus durchgeführt."
            : AMode == FORCE_SAVE          ? u"Speicherung wird erzwungen."
                                           : u"";
        if (line.empty()) return;
        FMapiMessage->SaveChanges(AMode);
        Detail(line);
    });
}

}  // namespace orn
