// Property values and the batched table cursor.
#include <cmath>
#include <cstring>

#include "platform/mapi/browse.h"
#include "platform/mapi/connection.h"
#include "platform/mapi/error.h"
#include "platform/runtime/text.h"

namespace orn::mapi {
namespace {

// Days between 1 January 1601, where FILETIME counts from, and 30 December 1899, where TDateTime does.
constexpr int64_t kFileTimeDayZero = 109'205;
constexpr int64_t kTicksPerDay = 864'000'000'000;

void FreeRowSet(MAPIFreeBufferFunc free, SRowSet*& rows) {
    if (!rows) return;
    for (ULONG row = 0; row < rows->cRows; ++row) free(rows->aRow[row].lpProps);
    free(std::exchange(rows, nullptr));
}

}  // namespace

std::u16string TPropValue::AsString() const {
    if (const auto* text = std::get_if<std::u16string>(&Value)) return *text;
    if (const auto* number = std::get_if<int32_t>(&Value)) return IntToStr(*number);
    if (const auto* number = std::get_if<int64_t>(&Value)) return IntToStr(*number);
    if (const auto* flag = std::get_if<bool>(&Value)) return *flag ? u"True" : u"False";
    if (const auto* bytes = std::get_if<std::string>(&Value)) return HexBytes(*bytes);
    return {};
}

int32_t TPropValue::AsInteger() const {
    if (const auto* number = std::get_if<int32_t>(&Value)) return *number;
    if (const auto* number = std::get_if<int64_t>(&Value)) return static_cast<int32_t>(*number);
    if (const auto* flag = std::get_if<bool>(&Value)) return *flag ? 1 : 0;
    return 0;
}

int64_t DateTimeToFileTimeTicks(TDateTime value) {
    const double day = std::trunc(value.Value);
    const double time = std::fabs(value.Value - day);
    return (static_cast<int64_t>(day) + kFileTimeDayZero) * kTicksPerDay + std::llround(time * kTicksPerDay);
}

TDateTime FileTimeTicksToDateTime(int64_t ticks) {
    const int64_t sinceDayZero = ticks - kFileTimeDayZero * kTicksPerDay;
    int64_t day = sinceDayZero / kTicksPerDay;
    int64_t time = sinceDayZero % kTicksPerDay;
    if (time < 0) {
        time += kTicksPerDay;
        --day;
    }
    const double fraction = static_cast<double>(time) / kTicksPerDay;
    return {day < 0 ? static_cast<double>(day) - fraction : static_cast<double>(day) + fraction};
}

TDateTime TPropValue::AsDateTime() const {
    if (const auto* time = std::get_if<TFileTime>(&Value)) return FileTimeTicksToDateTime(time->Ticks);
    if (const auto* number = std::get_if<double>(&Value)) return {*number};
    return {};
}

TEntryId TPropValue::AsBytes() const {
    if (const auto* bytes = std::get_if<std::string>(&Value)) return *bytes;
    return {};
}

TPropValue ReadProp(const SPropValue& prop) {
    TPropValue value;
    switch (PROP_TYPE(prop.ulPropTag)) {
        case PT_LONG:
            value.Value = static_cast<int32_t>(prop.Value.l);
            break;
        case PT_BOOLEAN:
            value.Value = prop.Value.b != 0;
            break;
        case PT_I8:
            value.Value = static_cast<int64_t>(prop.Value.li.QuadPart);
            break;
        case PT_DOUBLE:
        case PT_APPTIME:
            value.Value = prop.Value.dbl;
            break;
        case PT_UNICODE:
            value.Value = FromWide(prop.Value.lpszW);
            break;
        case PT_STRING8:
            value.Value = AnsiDecode(prop.Value.lpszA ? prop.Value.lpszA : "");
            break;
        case PT_BINARY:
            value.Value = std::string(reinterpret_cast<const char*>(prop.Value.bin.lpb), prop.Value.bin.cb);
            break;
        case PT_SYSTIME: {
            const FILETIME& time = prop.Value.ft;
            value.Value = TPropValue::TFileTime{
                static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime)};
            break;
        }
        default:
            break;  // PT_ERROR and what the browsing does not read
    }
    return value;
}

ULONG ResolveNamed(MAPIFreeBufferFunc free, IMAPIProp& object, const TNamedProp& named, bool create) {
    MAPINAMEID name{};
    name.lpguid = const_cast<GUID*>(&named.Set);
    if (named.Id) {
        name.ulKind = MNID_ID;
        name.Kind.lID = *named.Id;
    } else {
        name.ulKind = MNID_STRING;
        name.Kind.lpwstrName = const_cast<wchar_t*>(Wide(named.Name));
    }
    LPMAPINAMEID names[] = {&name};
    TMapiBuffer<SPropTagArray> tags(free);
    // An unknown name comes back as PT_ERROR, with a warning for a result.
    Check(object.GetIDsFromNames(1, names, create ? MAPI_CREATE : 0, tags.Put()), u"IMAPIProp.GetIDsFromNames");
    if (!tags || tags->cValues != 1 || PROP_TYPE(tags->aulPropTag[0]) == PT_ERROR) return PROP_TAG(PT_ERROR, 0);
    return CHANGE_PROP_TYPE(tags->aulPropTag[0], named.Type);
}

TMapiTable::TMapiTable(std::shared_ptr<TExtendedConnection> connection, TComPtr<IMAPITable> table,
                       std::shared_ptr<void> keepAlive)
    : FConnection(std::move(connection)), FKeepAlive(std::move(keepAlive)), FTable(std::move(table)) {}

TMapiTable::~TMapiTable() { FreeRowSet(FConnection->Library->FreeBuffer(), FBatch); }

void TMapiTable::AddColumn(ULONG tag) {
    FColumns.push_back(tag);
    FPrepared = false;
}

void TMapiTable::Sort(ULONG tag, bool ascending) {
    FSort = {tag, ascending};
    FPrepared = false;
}

void TMapiTable::First() {
    if (!FPrepared) {
        const TMapiLibrary& library = *FConnection->Library;
        TMapiBuffer<SPropTagArray> tags(library.FreeBuffer());
        Check(library.AllocateBuffer()(CbNewSPropTagArray(FColumns.size()), reinterpret_cast<void**>(tags.Put())),
              u"MAPIAllocateBuffer");
        tags->cValues = static_cast<ULONG>(FColumns.size());
        std::copy(FColumns.begin(), FColumns.end(), tags->aulPropTag);
        Check(FTable->SetColumns(tags.Get(), 0), u"IMAPITable.SetColumns");
        if (FSort) {
            SizedSSortOrderSet(1, order) = {
                1, 0, 0, {{FSort->first, FSort->second ? TABLE_SORT_ASCEND : TABLE_SORT_DESCEND}}};
            Check(FTable->SortTable(reinterpret_cast<SSortOrderSet*>(&order), 0), u"IMAPITable.SortTable");
        }
        FPrepared = true;
    }
    Check(FTable->SeekRow(BOOKMARK_BEGINNING, 0, nullptr), u"IMAPITable.SeekRow");
    FEnd = false;
    Fetch();
}

void TMapiTable::Fetch() {
    FreeRowSet(FConnection->Library->FreeBuffer(), FBatch);
    FIndex = 0;
    Check(FTable->QueryRows(kBatchSize, 0, &FBatch), u"IMAPITable.QueryRows");
    FEnd = !FBatch || FBatch->cRows == 0;
}

void TMapiTable::Next() {
    if (!FPrepared) First();
    if (FEnd) return;
    if (++FIndex >= FBatch->cRows) Fetch();
}

bool TMapiTable::Eof() {
    if (!FPrepared) First();
    return FEnd;
}

int32_t TMapiTable::RowCount() {
    ULONG count = 0;
    Check(FTable->GetRowCount(0, &count), u"IMAPITable.GetRowCount");
    return static_cast<int32_t>(count);
}

TPropValue TMapiTable::Field(ULONG tag) {
    if (Eof()) throw EMapiError(u"Die MAPI-Tabelle steht hinter ihrer letzten Zeile.");
    const SRow& row = FBatch->aRow[FIndex];
    for (ULONG index = 0; index < row.cValues; ++index) {
        const SPropValue& prop = row.lpProps[index];
        if (PROP_ID(prop.ulPropTag) == PROP_ID(tag) && PROP_TYPE(prop.ulPropTag) != PT_ERROR) return ReadProp(prop);
    }
    return {};
}

}  // namespace orn::mapi
