// Outlook items dragged onto the host: recognised by the stream of their plain body, opened as messages on their
// structured storage and turned into message records.
#include "platform/runtime/win32.h"

#include <objidl.h>
#include <ole2.h>
#include <shlobj.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "mapi/browse/browse_log.h"
#include "mapi/rapware_manager.h"
#include "platform/mapi/browse.h"
#include "platform/mapi/error.h"
#include "platform/runtime/text.h"

namespace orn {
namespace {

constexpr std::u16string_view kClass = u"TOrnRapwareManager";
constexpr wchar_t kBodyStream[] = L"__substg1.0_1000001F";

constexpr ULONG PR_SENT_REPRESENTING_EMAIL_ADDRESS_W_ = 0x0065001F;
constexpr ULONG PR_INTERNET_MESSAGE_ID_W_ = 0x1035001F;

// Registered when the library is loaded, in this order.
const UINT gFileContents = RegisterClipboardFormatW(L"FileContents");
const UINT gFileGroupDescriptorW = RegisterClipboardFormatW(L"FileGroupDescriptorW");

// A medium that the data object handed out, given back to the system whatever happens.
class TMedium {
public:
    TMedium() = default;
    TMedium(const TMedium&) = delete;
    ~TMedium() {
        if (FTaken) ReleaseStgMedium(&FMedium);
    }

    bool Get(IDataObject& object, UINT format, LONG index, DWORD medium) {
        FORMATETC description{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, index, medium};
        FTaken = SUCCEEDED(object.GetData(&description, &FMedium));
        return FTaken && FMedium.tymed == medium;
    }
    STGMEDIUM& Medium() { return FMedium; }

private:
    STGMEDIUM FMedium{};
    bool FTaken = false;
};

// An Outlook message storage holds its plain body in a stream of its own.
bool HoldsOutlookMessage(IStorage& storage) {
    IStream* stream = nullptr;
    if (FAILED(storage.OpenStream(kBodyStream, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream)) || !stream)
        return false;
    stream->Release();
    return true;
}

// The number of items that the list names. The list holds a descriptor for each item behind the number, so a number
// beyond what the memory can hold is bogus; believing it would have the data object asked for billions of items.
DWORD ItemCount(const void* list, SIZE_T size) {
    constexpr SIZE_T kFirstItem = offsetof(FILEGROUPDESCRIPTORW, fgd);
    static_assert(kFirstItem >= sizeof(DWORD));
    if (size < kFirstItem) return 0;
    DWORD count = 0;
    std::memcpy(&count, list, sizeof count);
    return static_cast<DWORD>(std::min<SIZE_T>(count, (size - kFirstItem) / sizeof(FILEDESCRIPTORW)));
}

void Fill(TOrnInboxMessage& record, mapi::TMapiMessage& message) {
    using browse::LogRead;
    LogRead(u"NPR_COMMON_ACCOUNT_DESC");
    record.FMailAccount = message.NamedProp({mapi::PSETID_Common, 0x8580, {}, PT_UNICODE}).AsString();
    LogRead(u"PR_MESSAGE_FLAGS");
    record.FInSendDirectory = message.Prop(PR_MESSAGE_FLAGS).AsInteger() & MSGFLAG_SUBMIT;
    record.FHasBeenRead = message.Prop(PR_MESSAGE_FLAGS).AsInteger() & MSGFLAG_READ;
    LogRead(u"PR_MESSAGE_DELIVERY_TIME");
    record.FDeliveryDate = mapi::UtcToLocal(message.Prop(PR_MESSAGE_DELIVERY_TIME).AsDateTime());
    LogRead(u"PR_SUBJECT");
    record.FSubject = message.Prop(PR_SUBJECT_W).AsString();
    LogRead(u"PR_IMPORTANCE");
    const mapi::TPropValue importance = message.Prop(PR_IMPORTANCE);
    record.FImportance = Trim(importance.AsString()).empty() ? 0 : importance.AsInteger() - 1;
    LogRead(u"PR_SENT_REPRESENTING_EMAIL_ADDRESS");
    record.FSender = message.Prop(PR_SENT_REPRESENTING_EMAIL_ADDRESS_W_).AsString();
    LogRead(u"PR_DISPLAY_TO");
    record.FReceiver = message.Prop(PR_DISPLAY_TO_W).AsString();
    LogRead(u"PR_DISPLAY_CC");
    record.FCarbonCopy = message.Prop(PR_DISPLAY_CC_W).AsString();
    LogRead(u"PR_MESSAGE_SIZE");
    record.FSize = message.Prop(PR_MESSAGE_SIZE).AsInteger();
    LogRead(u"PR_INTERNET_MESSAGE_ID");
    record.FMD5HashValue = message.Prop(PR_INTERNET_MESSAGE_ID_W_).AsString();
    record.FEntryID = record.FMD5HashValue;

    browse::Detail(u"Mapi-Message Interface Download wird vorbereitet.");
    LogRead(u"PR_MESSAGE_CLASS");
    const std::u16string messageClass = UpperCase(message.Prop(PR_MESSAGE_CLASS_W).AsString());
    if (messageClass.find(u"REPORT") != messageClass.npos) {
        browse::LogKind(u"Bericht (keine Unterstützung)");
        record.FContentKind = 2;
        return;
    }
    if (messageClass.find(u"MEETING") != messageClass.npos) {
        browse::LogKind(u"Termin (keine Unterstützung)");
        record.FContentKind = 3;
        return;
    }
    record.FContentKind = 1;
    browse::Detail(u"Export zum Mime-Stream wird als Unicode nach Standard RFC1521 durchgeführt.");
    record.FMimeStream.WriteBuffer(message.ExportToMime());
    record.FSize = static_cast<int32_t>(record.FMimeStream.Size());
    record.WriteToText();
}

}  // namespace

bool TOrnRapwareManager::IsOutlookObject(IDataObject* AObj) {
    return Logged(kClass, u"IsOutlookObject", false, [&] {
        if (!AObj) return false;
        TMedium item;
        return item.Get(*AObj, gFileContents, 0, TYMED_ISTORAGE) && item.Medium().pstg &&
               HoldsOutlookMessage(*item.Medium().pstg);
    });
}

std::unique_ptr<TOrnBaseTList<TOrnInboxMessage>> TOrnRapwareManager::ConvertOLEOutlookObject(IDataObject* AObj) {
    std::unique_ptr<TOrnBaseTList<TOrnInboxMessage>> result;
    Logged(kClass, u"ConvertOLEOutlookObject", [&] {
        Log(lmtMessage, u"Abruf geschieht via Drag & Drop.");
        if (!AObj) return;
        TMedium list;
        if (!list.Get(*AObj, gFileGroupDescriptorW, -1, TYMED_HGLOBAL) || !list.Medium().hGlobal) return;
        const HGLOBAL memory = list.Medium().hGlobal;
        const void* descriptor = GlobalLock(memory);
        if (!descriptor) return;
        struct TUnlock {
            HGLOBAL Memory;
            ~TUnlock() { GlobalUnlock(Memory); }
        } unlock{memory};
        const DWORD count = ItemCount(descriptor, GlobalSize(memory));

        const TMapiSessionRef session = PrepareSingletonMapiSession(true);
        if (!session) return;
        // Logged off on every path: the prepared session is shared with the installation queries.
        struct TLogoff {
            mapi::TMapiSession& Session;
            ~TLogoff() { Session.Logoff(); }
        } logoff{*session};
        session->MAPIClient = u"Microsoft Outlook";
        session->LogonInfo.UseExtendedMAPI = true;
        session->Logon();
        if (!session->Active()) return;
        result = std::make_unique<TOrnBaseTList<TOrnInboxMessage>>();
        for (DWORD index = 0; index < count; ++index) {
            TMedium item;
            if (!item.Get(*AObj, gFileContents, static_cast<LONG>(index), TYMED_ISTORAGE) || !item.Medium().pstg ||
                !HoldsOutlookMessage(*item.Medium().pstg))
                continue;
            const auto store = mapi::OpenDefaultMsgStore(*session);
            // Declared after the medium, so that the message goes first.
            const auto message = mapi::OpenDroppedMessage(*session, *item.Medium().pstg);
            auto record = std::make_shared<TOrnInboxMessage>();
            Fill(*record, *message);
            result->Add(std::move(record));
        }
    });
    return result;
}

}  // namespace orn
