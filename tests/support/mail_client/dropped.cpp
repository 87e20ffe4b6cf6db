// Messages on the structured storage of a dropped Outlook item, and the converter's export of messages to MIME.
#include <cstring>

#include "tests/support/mail_client/browse.h"

namespace standin {

HRESULT ExportBrowseMime(IMessage* message, std::string& mime, IAddrBook* book);

namespace {

// A read-only message over properties and MIME text that were read before it was made; no method
// here goes back to the storage. It still holds a reference to the storage for its whole life, so
// the caller may release its own first.
class TDroppedMessage : public TMessageBase {
public:
    TDroppedMessage(IStorage* storage, TProps props, std::string mime)
        : FStorage(storage), FProps(std::move(props)), FMime(std::move(mime)) {
        FStorage->AddRef();
    }
    ~TDroppedMessage() override { FStorage->Release(); }

    // Answers one entry for each requested tag, in the order asked. A missing property becomes an
    // error entry and turns the result into the warning MAPI_W_ERRORS_RETURNED, which is still a
    // success code. Without a tag list the count is 0, but the array is allocated all the same and
    // must be freed.
    STDMETHOD(GetProps)(LPSPropTagArray tags, ULONG, ULONG* count, LPSPropValue* values) override {
        if (!count || !values) return MAPI_E_INVALID_PARAMETER;
        std::vector<std::pair<ULONG, const TValue*>> wanted;
        bool missing = false;
        for (ULONG index = 0; tags && index < tags->cValues; ++index) {
            const auto found = FProps.find(tags->aulPropTag[index]);
            wanted.emplace_back(tags->aulPropTag[index], found == FProps.end() ? nullptr : &found->second);
            missing |= found == FProps.end();
        }
        *values = ToPropArray(wanted);
        *count = static_cast<ULONG>(wanted.size());
        return missing ? MAPI_W_ERRORS_RETURNED : S_OK;
    }
    STDMETHOD(SetProps)(ULONG, LPSPropValue, LPSPropProblemArray*) override { return MAPI_E_NO_ACCESS; }
    STDMETHOD(GetIDsFromNames)(ULONG count, LPMAPINAMEID* names, ULONG flags, LPSPropTagArray* tags) override {
        // Creating ids would write to the item, so the flag is refused before anything is
        // allocated.
        if (flags & MAPI_CREATE) {
            Violation("GetIDsFromNames with MAPI_CREATE on a dropped item opened read-only");
            return MAPI_E_NO_ACCESS;
        }
        void* block = nullptr;
        Allocate(CbNewSPropTagArray(count), &block);
        auto* array = static_cast<SPropTagArray*>(block);
        array->cValues = count;
        for (ULONG index = 0; index < count; ++index) {
            // An id of 0 becomes an error tag in the same position, so tags and names keep
            // matching by index. The type is left unspecified because a name does not tell it.
            const ULONG id = BrowseNamedId(*names[index], false);
            array->aulPropTag[index] = id ? PROP_TAG(PT_UNSPECIFIED, id) : PROP_TAG(PT_ERROR, 0);
        }
        *tags = array;
        return S_OK;
    }

    const std::string& Mime() const { return FMime; }
    const TProps& Props() const { return FProps; }

protected:
    bool Answers(REFIID iid) const override {
        return iid == IID_IUnknown || iid == IID_IMAPIProp || iid == IID_IMessage;
    }

private:
    IStorage* FStorage;
    TProps FProps;
    std::string FMime;
};

// Appends to the bytes without clearing them, so callers pass an empty string. False means only
// that the stream could not be opened; a read error later ends the loop with what came before it.
// Structured storage demands exclusive sharing for opening a stream.
bool ReadStream(IStorage& storage, const wchar_t* name, std::string& bytes) {
    IStream* stream = nullptr;
    if (FAILED(storage.OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) return false;
    char buffer[4096];
    ULONG read = 0;
    while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0) bytes.append(buffer, read);
    stream->Release();
    return true;
}

// Every property stream of the storage; false for one whose bytes do not fit its type.
bool ReadProperties(IStorage& storage, TProps& props) {
    IEnumSTATSTG* elements = nullptr;
    if (FAILED(storage.EnumElements(0, nullptr, 0, &elements))) return false;
    // A misfit is remembered and the loop goes on, so the enumerator is released at one place.
    bool whole = true;
    STATSTG element;
    while (elements->Next(1, &element, nullptr) == S_OK) {
        // The enumerator allocates the name for the caller. It is copied and freed at once, before
        // a continue can skip the free.
        const std::wstring name = element.pwcsName;
        CoTaskMemFree(element.pwcsName);
        // Twelve characters of prefix and eight hex digits make 20: "__substg1.0_0037001F" gives
        // the tag 0x0037001F. Other elements, including longer names, are passed over.
        if (element.type != STGTY_STREAM || name.size() != 20 || name.rfind(L"__substg1.0_", 0) != 0) continue;
        const ULONG tag = wcstoul(name.c_str() + 12, nullptr, 16);
        std::string bytes;
        if (!ReadStream(storage, name.c_str(), bytes)) continue;
        switch (PROP_TYPE(tag)) {
            case PT_UNICODE:
                // Two bytes make one character. Of an odd length the last byte is left out of the
                // text, and the storage counts as damaged.
                whole &= bytes.size() % 2 == 0;
                props[tag] = std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
                break;
            case PT_LONG:
            case PT_BOOLEAN: {
                whole &= bytes.size() == 4;
                int32_t value = 0;
                // A short stream fills only the first bytes, the rest staying 0; a longer one is
                // cut at four.
                memcpy(&value, bytes.data(), std::min<size_t>(4, bytes.size()));
                if (PROP_TYPE(tag) == PT_LONG) {
                    props[tag] = value;
                } else {
                    props[tag] = value != 0;
                }
                break;
            }
            case PT_SYSTIME:
                whole &= bytes.size() == 8;
                props[tag] = bytes;
                break;
            default:
                props[tag] = bytes;
        }
    }
    elements->Release();
    return whole;
}

}  // namespace

// Writes the message as MIME text to the stream. A dropped message brings its own text, while any
// other kind goes to ExportBrowseMime, together with the address book. The journal entry comes
// last, so a refused or failed export leaves no MAPIToMIMEStm entry.
HRESULT ExportMime(IMessage* message, IStream* stream, ULONG flags, IAddrBook* book) {
    constexpr ULONG kSmtp = 0x2;
    if (!(flags & kSmtp)) {
        Violation("MAPIToMIMEStm without CCSF_SMTP");
        return E_INVALIDARG;
    }
    if (!message || !stream) return E_INVALIDARG;
    // Only error codes end the call here; a configured warning passes and takes effect after the
    // conversion.
    if (const HRESULT failure = Failure("MAPIToMIMEStm"); FAILED(failure)) return failure;
    std::string mime;
    if (auto* dropped = dynamic_cast<TDroppedMessage*>(message)) {
        mime = dropped->Mime();
        // Without stored MIME text a minimal header is made from the subject, which is left blank
        // when the property is missing.
        if (mime.empty()) {
            const auto found = dropped->Props().find(PR_SUBJECT_W);
            mime = "Subject: " + (found == dropped->Props().end() ? "" : Utf8(std::get<std::wstring>(found->second))) +
                   "\r\nMIME-Version: 1.0\r\n\r\n";
        }
    } else if (const HRESULT result = ExportBrowseMime(message, mime, book); FAILED(result)) {
        return result;
    }
    // A partial conversion writes half of the text and says so with a warning.
    const HRESULT outcome = Failure("MAPIToMIMEStm");
    if (outcome != S_OK) mime.resize(mime.size() / 2);
    ULONG written = 0;
    if (FAILED(stream->Write(mime.data(), static_cast<ULONG>(mime.size()), &written))) return E_FAIL;
    Note("{\"call\":\"MAPIToMIMEStm\",\"flags\":" + std::to_string(flags) + "}");
    return outcome;
}

}  // namespace standin

using namespace standin;

extern "C" {

__declspec(dllexport) LPMALLOC WINAPI MAPIGetDefaultMalloc() {
    IMalloc* malloc = nullptr;
    CoGetMalloc(1, &malloc);
    if (malloc) malloc->Release();  // the task allocator lives as long as COM; no reference is handed out
    return malloc;
}

__declspec(dllexport) SCODE WINAPI
    OpenIMsgOnIStg(void* session, LPALLOCATEBUFFER allocate, LPALLOCATEMORE more, LPFREEBUFFER free, LPMALLOC malloc,
                   void* support, LPSTORAGE storage, void* callback, ULONG, ULONG flags, LPMESSAGE* message) {
    // This and the next check only note the breach; the call then goes on as usual.
    if (Client().Initialized == 0) Violation("OpenIMsgOnIStg before MAPIInitialize");
    if (session || support || callback) Violation("OpenIMsgOnIStg with a session, support object or callback");
    if (!allocate || !more || !free || !malloc || !storage || !message) return MAPI_E_INVALID_PARAMETER;
    if (flags != 0) return MAPI_E_UNKNOWN_FLAGS;
    STATSTG stat{};
    // Read access is the value 0 in the mode, so either of the two bits means that the storage can
    // be written.
    if (SUCCEEDED(storage->Stat(&stat, STATFLAG_NONAME)) && (stat.grfMode & (STGM_WRITE | STGM_READWRITE)) &&
        !(stat.grfMode & STGM_TRANSACTED)) {
        Violation("OpenIMsgOnIStg on a writable storage that is not transacted");
    }
    TProps props;
    // Everything is read before the message is made, so a damaged storage returns without an
    // object to release.
    if (!ReadProperties(*storage, props)) return MAPI_E_CORRUPT_DATA;
    std::string mime;
    // The result is ignored on purpose: a storage without this stream leaves the text empty, and
    // ExportMime then builds the header from the subject.
    ReadStream(*storage, L"__mime", mime);
    *message = new TDroppedMessage(storage, std::move(props), std::move(mime));
    return S_OK;
}

}  // extern "C"
