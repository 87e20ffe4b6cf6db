// Outlook items dropped on a host, through the built DLL's exports IsOutlookObject and ConvertOLEOutlookObject: real
// OLE data objects over real structured storage, read by the stand-in mail client.
#include <gmock/gmock.h>
#include <ole2.h>
#include <shlobj.h>
#include <wincrypt.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include "tests/support/journal.h"
#include "tests/support/loaded_dll.h"
#include "tests/support/recorded_log.h"
#include "tests/support/standin_client.h"

namespace orn::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

constexpr ULONG kAccount = 0x8601001F;  // the stand-in's id of the account's named property
constexpr ULONG kFlags = 0x0E070003;
constexpr ULONG kDeliveryTime = 0x0E060040;
constexpr ULONG kSubject = 0x0037001F;
constexpr ULONG kImportance = 0x00170003;
constexpr ULONG kSender = 0x0065001F;
constexpr ULONG kDisplayTo = 0x0E04001F;
constexpr ULONG kDisplayCc = 0x0E03001F;
constexpr ULONG kSize = 0x0E080003;
constexpr ULONG kMessageId = 0x1035001F;
constexpr ULONG kClass = 0x001A001F;
constexpr ULONG kBody = 0x1000001F;
constexpr int32_t kRead = 1, kSubmit = 4;            // bits of PR_MESSAGE_FLAGS
constexpr int32_t kLow = 0, kNormal = 1, kHigh = 2;  // values of PR_IMPORTANCE

// The streams of a message file in the stand-in's form, by name.
using TStreams = std::map<std::wstring, std::string>;

std::wstring StreamName(ULONG tag) {
    wchar_t name[24];
    swprintf(name, 24, L"__substg1.0_%08X", tag);
    return name;
}

std::string Utf16(std::u16string_view text) { return {reinterpret_cast<const char*>(text.data()), text.size() * 2}; }

std::string Number(int32_t value) { return {reinterpret_cast<const char*>(&value), 4}; }

// 2026-03-04 05:06:07.089 UTC.
FILETIME DeliveryTime() {
    const SYSTEMTIME time{2026, 3, 3, 4, 5, 6, 7, 89};
    FILETIME result;
    SystemTimeToFileTime(&time, &result);
    return result;
}

// The delivery time as an answer writes it: in the machine's local time.
std::string LocalDeliveryText() {
    const FILETIME utc = DeliveryTime();
    SYSTEMTIME universal, local;
    FileTimeToSystemTime(&utc, &universal);
    SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local);
    char text[32];
    snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", local.wYear, local.wMonth, local.wDay,
             local.wHour, local.wMinute, local.wSecond, local.wMilliseconds);
    return text;
}

// A mail as Outlook drags it, with every field the record reads.
TStreams Mail(std::u16string_view subject, std::string mime) {
    const FILETIME time = DeliveryTime();
    return {{StreamName(kAccount), Utf16(u"Büro-Konto")},
            {StreamName(kFlags), Number(kRead)},
            {StreamName(kDeliveryTime), std::string(reinterpret_cast<const char*>(&time), sizeof time)},
            {StreamName(kSubject), Utf16(subject)},
            {StreamName(kImportance), Number(kHigh)},
            {StreamName(kSender), Utf16(u"anna@example.org")},
            {StreamName(kDisplayTo), Utf16(u"Bert Beispiel")},
            {StreamName(kDisplayCc), Utf16(u"Carl; Dora")},
            {StreamName(kSize), Number(4711)},
            {StreamName(kMessageId), Utf16(u"<1@example.org>")},
            {StreamName(kClass), Utf16(u"IPM.Note")},
            {StreamName(kBody), Utf16(u"Der Text")},
            {L"__mime", std::move(mime)}};
}

TStreams Item(std::u16string_view messageClass) {
    TStreams streams = Mail(u"Item", "");
    streams.erase(L"__mime");
    streams[StreamName(kClass)] = Utf16(messageClass);
    return streams;
}

// A storage in memory; `mode` adds STGM_TRANSACTED or nothing.
IStorage* NewStorage(const TStreams& streams, DWORD mode = 0) {
    IStorage* storage = nullptr;
    if (FAILED(StgCreateDocfile(
            nullptr, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_DELETEONRELEASE | mode, 0, &storage)))
        throw std::runtime_error("StgCreateDocfile failed");
    for (const auto& [name, bytes] : streams) {
        IStream* stream = nullptr;
        if (FAILED(storage->CreateStream(name.c_str(), STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream)))
            throw std::runtime_error("CreateStream failed");
        stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
        stream->Release();
    }
    if (mode & STGM_TRANSACTED) storage->Commit(STGC_DEFAULT);
    return storage;
}

ULONG References(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

// One dragged thing: an Outlook item's storage, or a plain file's bytes, which come as a stream.
struct TDragged {
    TDragged(IStorage* storage) : Storage(storage) {}
    TDragged(std::string fileBytes) : FileBytes(std::move(fileBytes)) {}
    IStorage* Storage = nullptr;
    std::string FileBytes;
};

using TItems = std::vector<TDragged>;

// The data object of a drop, as Outlook or the file manager offer it. It hands out the list of items
// ("FileGroupDescriptorW" in global memory) and each item ("FileContents" by index) only in the medium it has.
class TDropObject : public IDataObject {
public:
    explicit TDropObject(TItems items, bool withList = true) : FItems(std::move(items)), FWithList(withList) {}
    TDropObject(const TDropObject&) = delete;
    ~TDropObject() {
        for (const TDragged& item : FItems) {
            if (item.Storage) item.Storage->Release();
        }
    }

    // The references that callers still hold, besides the test's own.
    ULONG Held() const {
        ULONG held = FReferences - 1;
        for (const TDragged& item : FItems) {
            if (item.Storage) held += References(item.Storage) - 1;
        }
        return held;
    }
    int Requests() const { return FRequests; }
    // The list then names this number of items, whatever it holds.
    void ClaimItems(UINT count) { FClaimed = count; }

    STDMETHOD(QueryInterface)(REFIID iid, void** object) override {
        *object = iid == IID_IUnknown || iid == IID_IDataObject ? this : nullptr;
        if (!*object) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++FReferences; }
    STDMETHOD_(ULONG, Release)() override { return --FReferences; }  // the test owns the object

    STDMETHOD(GetData)(FORMATETC* format, STGMEDIUM* medium) override {
        ++FRequests;
        *medium = {};
        if (format->dwAspect != DVASPECT_CONTENT || format->ptd) return DV_E_FORMATETC;
        if (format->cfFormat == RegisterClipboardFormatW(L"FileGroupDescriptorW") && FWithList) {
            if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
            if (format->lindex != -1) return DV_E_LINDEX;
            const size_t size = sizeof(FILEGROUPDESCRIPTORW) + FItems.size() * sizeof(FILEDESCRIPTORW);
            medium->hGlobal = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
            auto* list = static_cast<FILEGROUPDESCRIPTORW*>(GlobalLock(medium->hGlobal));
            list->cItems = FClaimed.value_or(static_cast<UINT>(FItems.size()));
            for (size_t index = 0; index < FItems.size(); ++index)
                swprintf(list->fgd[index].cFileName, MAX_PATH, L"Item %u.msg", static_cast<unsigned>(index));
            GlobalUnlock(medium->hGlobal);
            medium->tymed = TYMED_HGLOBAL;
            return S_OK;
        }
        if (format->cfFormat == RegisterClipboardFormatW(L"FileContents")) {
            if (format->lindex < 0 || static_cast<size_t>(format->lindex) >= FItems.size()) return DV_E_LINDEX;
            const TDragged& item = FItems[format->lindex];
            if (item.Storage) {
                if (!(format->tymed & TYMED_ISTORAGE)) return DV_E_TYMED;
                item.Storage->AddRef();
                medium->pstg = item.Storage;
                medium->tymed = TYMED_ISTORAGE;
                return S_OK;
            }
            if (!(format->tymed & TYMED_ISTREAM)) return DV_E_TYMED;
            HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, item.FileBytes.size() + 1);
            std::memcpy(GlobalLock(memory), item.FileBytes.data(), item.FileBytes.size());
            GlobalUnlock(memory);
            CreateStreamOnHGlobal(memory, TRUE, &medium->pstm);
            medium->tymed = TYMED_ISTREAM;
            return S_OK;
        }
        return DV_E_FORMATETC;
    }
    STDMETHOD(GetDataHere)(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHOD(QueryGetData)(FORMATETC*) override { return E_NOTIMPL; }
    STDMETHOD(GetCanonicalFormatEtc)(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    STDMETHOD(SetData)(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHOD(EnumFormatEtc)(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    STDMETHOD(DAdvise)(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHOD(DUnadvise)(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHOD(EnumDAdvise)(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    std::vector<TDragged> FItems;
    bool FWithList;
    std::optional<UINT> FClaimed;
    ULONG FReferences = 1;
    int FRequests = 0;
};

// Base64 as the answers carry it: the standard alphabet, with CR LF after every 76 characters.
std::string AnswerBase64(const std::string& bytes) {
    DWORD size = 0;
    const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    CryptBinaryToStringA(data, bytes.size(), flags, nullptr, &size);
    std::string plain(size, '\0');
    CryptBinaryToStringA(data, bytes.size(), flags, plain.data(), &size);
    plain.resize(size);
    std::string lines;
    for (size_t start = 0; start < plain.size(); start += 76) {
        lines += plain.substr(start, 76);
        if (start + 76 <= plain.size()) lines += "\r\n";
    }
    return lines;
}

const std::string kEmptyList = R"({"listHelper":[0],"items":[]})";

class DropExports : public testing::Test {
protected:
    static void SetUpTestSuite() { OleInitialize(nullptr); }
    static void TearDownTestSuite() { OleUninitialize(); }

    void TearDown() override {
        EXPECT_THAT(TJournal(FClient.Journal()).Violations(), IsEmpty());
        EXPECT_EQ(FClient.Leaks(), "");
    }

    bool Recognised(IDataObject* object) {
        // Only the one byte of the answer counts.
        const OrnBool answer = ORN_EXPORT(FDll, IsOutlookObject)(object);
        EXPECT_LE(answer, 1) << "not a Boolean";
        return answer == 1;
    }

    // The answer's JSON, after checking that the Base64 text around it has exactly the answers' form.
    std::string Convert(IDataObject* object) {
        uint16_t* text = nullptr;
        uint16_t** const result = ORN_EXPORT(FDll, ConvertOLEOutlookObject)(&text, object);
        EXPECT_EQ(result, &text);
        if (!text) return "(no answer)";
        const auto* wide = reinterpret_cast<const char16_t*>(text);
        const std::u16string base64(wide, SysStringLen(reinterpret_cast<BSTR>(text)));
        SysFreeString(reinterpret_cast<BSTR>(text));
        std::string narrow;
        for (const char16_t c : base64) narrow += static_cast<char>(c < 128 ? c : '?');
        const std::string json = FromBase64(narrow);
        EXPECT_EQ(narrow, AnswerBase64(json));
        return json;
    }

    // Another client is the machine's default: the conversion goes to Outlook by name.
    struct TOtherDefault {
        TOtherDefault() { SetMachineText(L"Software\\Clients\\Mail", L"", L"Native Mail Client"); }
    } FOtherDefault;
    TStandInClient FClient{L"Microsoft Outlook", false};
    TLoadedDll FDll;
};

std::string Record(const std::string& subject, bool read, bool sent, int importance, int size, int kind,
                   const std::string& mime) {
    return R"({"mailAccount":"B\u00FCro-Konto","inSendDirectory":)" + std::string(sent ? "true" : "false") +
           R"(,"hasBeenRead":)" + (read ? "true" : "false") + R"(,"deliveryDate":")" + LocalDeliveryText() +
           R"(","subject":)" + subject + R"(,"importance":)" + std::to_string(importance) +
           R"(,"mD5HashValue":"<1@example.org>","carbonCopy":"Carl; Dora","size":)" + std::to_string(size) +
           R"(,"sender":"anna@example.org","receiver":"Bert Beispiel","contentKind":)" + std::to_string(kind) +
           R"(,"mimeStreamText":)" + mime + R"(,"entryID":"<1@example.org>"})";
}

TEST_F(DropExports, TwoMailsBecomeTwoRecordsWithTheirMimeText) {
    // The second MIME text has bytes beyond ASCII, which travel through the ANSI code page.
    const std::string first = "Subject: Eins\r\n\r\nErster Text\r\n";
    const std::string second = "Subject: Zwei\r\n\r\nPreis: 5 \x80, caf\xE9\r\n";
    TDropObject drop(TItems{{NewStorage(Mail(u"Eins", first))}, {NewStorage(Mail(u"Grüße", second), STGM_TRANSACTED)}});
    EXPECT_TRUE(Recognised(&drop));
    EXPECT_EQ(Convert(&drop), R"({"listHelper":[2],"items":[)" +
                                  Record(R"("Eins")", true, false, 1, static_cast<int>(first.size()), 1,
                                         R"("Subject: Eins\r\n\r\nErster Text\r\n")") +
                                  "," +
                                  Record(R"("Gr\u00FC\u00DFe")", true, false, 1, static_cast<int>(second.size()), 1,
                                         R"("Subject: Zwei\r\n\r\nPreis: 5 \u20AC, caf\u00E9\r\n")") +
                                  "]}");
    EXPECT_EQ(drop.Held(), 0u);
    const auto exports = TJournal(FClient.Journal()).Calls("MAPIToMIMEStm");
    ASSERT_EQ(exports.size(), 2u);
    EXPECT_EQ((*exports[0])["flags"].GetUint(), 2u);  // CCSF_SMTP
}

TEST_F(DropExports, FlagsAndImportanceOfEachMail) {
    struct TCase {
        std::optional<int32_t> Flags, Importance;
        bool Read, Sent;
        int Expected;
    };
    const TCase cases[] = {
        {kRead, kHigh, true, false, 1},
        {kSubmit, kLow, false, true, -1},
        {kRead | kSubmit, kNormal, true, true, 0},
        {std::nullopt, std::nullopt, false, false, 0},
    };
    for (const TCase& test : cases) {
        TStreams streams = Mail(u"Eins", "M\r\n");
        streams.erase(StreamName(kFlags));
        streams.erase(StreamName(kImportance));
        if (test.Flags) streams[StreamName(kFlags)] = Number(*test.Flags);
        if (test.Importance) streams[StreamName(kImportance)] = Number(*test.Importance);
        TDropObject drop(TItems{{NewStorage(streams)}});
        EXPECT_EQ(Convert(&drop), R"({"listHelper":[1],"items":[)" +
                                      Record(R"("Eins")", test.Read, test.Sent, test.Expected, 3, 1, R"("M\r\n")") +
                                      "]}");
    }
}

TEST_F(DropExports, ReportsAndMeetingsComeWithoutMimeText) {
    struct TCase {
        std::u16string Class;
        int Kind;
    };
    const TCase cases[] = {
        {u"REPORT.IPM.Note.NDR", 2},          {u"Report.IPM.Note.IPNRN", 2},
        {u"IPM.Schedule.Meeting.Request", 3}, {u"REPORT.IPM.Schedule.Meeting.Request.DR", 2},
        {u"IPM.Note.Reportage", 2},
    };
    for (const TCase& test : cases) {
        TDropObject drop(TItems{{NewStorage(Item(test.Class))}});
        // PR_MESSAGE_SIZE stays the size when there is no MIME text.
        EXPECT_EQ(Convert(&drop), R"({"listHelper":[1],"items":[)" +
                                      Record(R"("Item")", true, false, 1, 4711, test.Kind, R"("")") + "]}");
    }
    EXPECT_THAT(TJournal(FClient.Journal()).Calls("MAPIToMIMEStm"), IsEmpty());
}

TEST_F(DropExports, PlainFilesAreNoOutlookItems) {
    // A file from the file manager, and a compound file that is no message (a document).
    TDropObject files(TItems{{std::string("Nur Text\r\n")}});
    EXPECT_FALSE(Recognised(&files));
    EXPECT_EQ(Convert(&files), kEmptyList);
    TDropObject document(TItems{{NewStorage({{L"WordDocument", "doc"}})}});
    EXPECT_FALSE(Recognised(&document));
    EXPECT_EQ(Convert(&document), kEmptyList);
    EXPECT_EQ(document.Held(), 0u);

    // Among Outlook items they are skipped; the answer shows the list's spare place.
    TDropObject mixed(TItems{{std::string("Datei")},
                             {NewStorage(Mail(u"Eins", "A\r\n"))},
                             {NewStorage({{L"WordDocument", "doc"}})},
                             {NewStorage(Mail(u"Zwei", "B\r\n"))},
                             {NewStorage(Mail(u"Drei", "C\r\n"))}});
    EXPECT_FALSE(Recognised(&mixed));  // it looks at the first item only
    const std::string json = Convert(&mixed);
    EXPECT_THAT(json, HasSubstr(R"({"listHelper":[3],"items":[{"mailAccount")"));
    EXPECT_THAT(json, HasSubstr(R"("mimeStreamText":"C\r\n","entryID":"<1@example.org>"},null]})"));
    EXPECT_EQ(mixed.Held(), 0u);
}

TEST_F(DropExports, NoDataObjectOrNoItemListGivesAnEmptyList) {
    EXPECT_FALSE(Recognised(nullptr));
    EXPECT_EQ(Convert(nullptr), kEmptyList);
    TDropObject unlisted(TItems{{NewStorage(Mail(u"Eins", "A\r\n"))}}, false);
    // The first item alone makes it an Outlook drop, but without the list nothing is converted.
    EXPECT_TRUE(Recognised(&unlisted));
    EXPECT_EQ(Convert(&unlisted), kEmptyList);
    EXPECT_EQ(unlisted.Held(), 0u);
}

TEST_F(DropExports, AListNamingMoreItemsThanItHoldsIsReadAsFarAsItGoes) {
    TDropObject drop(TItems{{NewStorage(Mail(u"Eins", "A\r\n"))}, {NewStorage(Mail(u"Zwei", "B\r\n"))}});
    drop.ClaimItems(1'000'000);
    EXPECT_THAT(Convert(&drop), HasSubstr(R"({"listHelper":[2],"items":[{)"));
    // The list, and no more items than it has descriptors for.
    EXPECT_LE(drop.Requests(), 4);
    EXPECT_EQ(drop.Held(), 0u);
}

TEST_F(DropExports, WithoutALogonNothingIsConverted) {
    FClient.Configure(R"({"fail":{"MAPILogonEx":-2147467259}})");
    TDropObject drop(TItems{{NewStorage(Mail(u"Eins", "A\r\n"))}});
    EXPECT_EQ(Convert(&drop), kEmptyList);
    EXPECT_THAT(FDll.Messages(), Contains("Funktion wurde fehlerhaft durchgeführt."));
}

TEST_F(DropExports, ADamagedItemEndsTheConversionAndKeepsWhatCameBefore) {
    TStreams damaged = Mail(u"Kaputt", "X\r\n");
    damaged[StreamName(kFlags)] = "\x01\x00";  // two bytes for a four-byte number
    TDropObject drop(
        TItems{{NewStorage(Mail(u"Eins", "A\r\n"))}, {NewStorage(damaged)}, {NewStorage(Mail(u"Drei", "C\r\n"))}});
    const std::string json = Convert(&drop);
    EXPECT_THAT(json, HasSubstr(R"({"listHelper":[1],"items":[{)"));
    EXPECT_THAT(json, HasSubstr(R"("subject":"Eins")"));
    EXPECT_THAT(json, Not(HasSubstr("Drei")));
    EXPECT_THAT(FDll.Messages(), Contains(HasSubstr("OpenIMsgOnIStg")));
    EXPECT_EQ(drop.Held(), 0u);
}

TEST_F(DropExports, APartialMimeExportIsNoMail) {
    // The converter's warning for a conversion that lost parts of the message.
    FClient.Configure(R"({"fail":{"MAPIToMIMEStm":263808}})");
    TDropObject drop(TItems{{NewStorage(Item(u"IPM.Schedule.Meeting.Request"))}, {NewStorage(Mail(u"Eins", "A\r\n"))}});
    const std::string json = Convert(&drop);
    EXPECT_THAT(json, HasSubstr(R"({"listHelper":[1],"items":[{)"));
    EXPECT_THAT(json, HasSubstr(R"("contentKind":3)"));
    EXPECT_THAT(json, Not(HasSubstr(R"("contentKind":1)")));
    EXPECT_EQ(drop.Held(), 0u);
}

TEST(DropExportsLog, ConversionWritesItsSteps) {
    OleInitialize(nullptr);
    {
        const TStandInClient client;
        TRecordedLog log;
        const TLoadedDll dll;
        ASSERT_EQ(ORN_EXPORT(dll, ActivateDeveloperMode)(), ORN_OK);
        TDropObject drop(TItems{{NewStorage(Mail(u"Eins", "A\r\n"))}, {NewStorage(Item(u"REPORT.IPM.Note.NDR"))}});
        log.Take();
        uint16_t* text = nullptr;
        ORN_EXPORT(dll, ConvertOLEOutlookObject)(&text, &drop);
        SysFreeString(reinterpret_cast<BSTR>(text));
        const std::vector<std::string> lines = log.Take();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 2),
                    ElementsAre("SendMessage|11|Hello World",
                                "SendFormat|3|DLL-EntryPoint %0:s.%1:s|OrnMail|ConvertOLEOutlookObject"));
        std::vector<std::string> expected{"EnterChapter|TOrnRapwareManager|ConvertOLEOutlookObject",
                                          "SendMessage|0|Abruf geschieht via Drag & Drop."};
        for (int item = 0; item < 2; ++item) {
            for (const char* label : {"NPR_COMMON_ACCOUNT_DESC", "PR_MESSAGE_FLAGS", "PR_MESSAGE_DELIVERY_TIME",
                                      "PR_SUBJECT", "PR_IMPORTANCE", "PR_SENT_REPRESENTING_EMAIL_ADDRESS",
                                      "PR_DISPLAY_TO", "PR_DISPLAY_CC", "PR_MESSAGE_SIZE", "PR_INTERNET_MESSAGE_ID"}) {
                expected.push_back(std::string("SendFormat|30|\"Feld \"%0:s\" wird gelesen.|") + label);
            }
            expected.push_back("SendMessage|30|Mapi-Message Interface Download wird vorbereitet.");
            expected.push_back("SendFormat|30|\"Feld \"%0:s\" wird gelesen.|PR_MESSAGE_CLASS");
            expected.push_back(
                item == 0 ? "SendMessage|30|Export zum Mime-Stream wird als Unicode nach Standard RFC1521 durchgeführt."
                          : "SendFormat|30|%0:s \"%1:s\" wird zugeordnet.|Message-Type|Bericht (keine Unterstützung)");
        }
        expected.push_back("SendMessage|27|Funktion wurde vollständig durchgeführt.");
        expected.push_back("LeaveChapter|TOrnRapwareManager|ConvertOLEOutlookObject");
        // The expected lines come in this order; the session pool's lines come between them.
        auto next = lines.begin();
        for (const std::string& line : expected) {
            next = std::find(next, lines.end(), line);
            ASSERT_NE(next, lines.end()) << "missing or out of order: " << line;
        }
        // Each field is read once for each item.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), expected[2]), 2);

        // IsOutlookObject's separator carries no text.
        ORN_EXPORT(dll, IsOutlookObject)(&drop);
        EXPECT_THAT(log.Take(),
                    ElementsAre("SendMessage|11|", "SendFormat|3|DLL-EntryPoint %0:s.%1:s|OrnMail|IsOutlookObject",
                                "EnterChapter|TOrnRapwareManager|IsOutlookObject",
                                "SendMessage|27|Funktion wurde vollständig durchgeführt.",
                                "LeaveChapter|TOrnRapwareManager|IsOutlookObject"));
    }
    OleUninitialize();
}

}  // namespace
}  // namespace orn::test
