/*
 * Turns header text into fields and address lists, hands out both by name or position, and turns
 * them back into text. Parse works in two passes, because the charset named in Content-Type must
 * be known before any field is decoded or read as addresses. An address field that did not become
 * a list there stays a field until a lookup of lists by name converts it, which moves it from one
 * store to the other. GetField sees only what is still a field. Pointers handed out belong to the
 * header and last until their element is removed or converted.
 */
#include "mime/header.h"

#include <algorithm>

#include "mime/header_text.h"
#include "mime/part_handler.h"
#include "platform/runtime/text.h"

namespace orn {

namespace {

// Whether the list read from a field's body names somebody, or the field was empty. A field that names nobody, such as
// `From: Buchhaltung`, stays as the sender wrote it.
bool NamesSomebody(const TMailAddressList& list, std::string_view body) {
    // A group counts even with no members, so `undisclosed-recipients:;` can become a list. A
    // blank body passes too and gives an empty list, which Assemble later leaves out.
    return list.TotalCount() > 0 || list.GroupsCount() > 0 || Trim(body).empty();
}

// The list that a field still held as text names, or nothing for a field that names nobody.
std::unique_ptr<TMailAddressList> ListOfField(const TMimeHeaderField& field, std::u16string_view Name) {
    auto list = std::make_unique<TMailAddressList>();
    // The result of this call is not tested. A field that TMimeHeader::Parse kept because its text
    // did not read cleanly therefore still becomes a list here, as long as somebody is named in
    // it.
    list->Parse(Widen(field.Body()));
    if (!NamesSomebody(*list, field.Body())) return nullptr;
    // The list carries the caller's spelling of the name, and Assemble writes that spelling.
    list->SetFieldName(std::u16string(Name));
    return list;
}

}  // namespace

// ---- TMimeHeader ----

void TMimeHeader::Clear() {
    // Only the contents go. The options for long lines, address parsing and parameter combining
    // survive, and Parse relies on that because it clears first and reads them afterwards.
    fHeaderFields.clear();
    fAddressList.clear();
}

void TMimeHeader::Assign(const TMimeHeader& Source) {
    // Without this test, assigning a header to itself would empty the source before anything is
    // copied.
    if (&Source == this) return;
    Clear();
    fAllowLongHeaderLines = Source.fAllowLongHeaderLines;
    fParseAddresses = Source.fParseAddresses;
    FCombineParameters = Source.FCombineParameters;
    for (const auto& field : Source.fHeaderFields) fHeaderFields.push_back(field->Clone());
    for (const auto& list : Source.fAddressList) fAddressList.push_back(list->Clone());
}

std::unique_ptr<TMimeHeader> TMimeHeader::Clone() const {
    auto header = std::make_unique<TMimeHeader>();
    header->fAllowLongHeaderLines = fAllowLongHeaderLines;
    header->fStreamPosBegin = fStreamPosBegin;
    header->fBodyLen = fBodyLen;
    header->fParseAddresses = fParseAddresses;
    for (const auto& field : fHeaderFields) header->fHeaderFields.push_back(field->Clone());
    for (const auto& list : fAddressList) header->fAddressList.push_back(list->Clone());
    return header;
}

TMimeHeaderField* TMimeHeader::AddField(std::u16string_view Name, std::u16string_view Value, bool bOverride) {
    if (bOverride) {
        // The first field of that name is reused in place, so it keeps its position in the header;
        // further fields of the same name are left alone. Without an override a second field of
        // the name is appended.
        if (TMimeHeaderField* field = GetField(Name)) {
            field->Clear();
            field->SetName(Name);
            field->SetValue(Value);
            return field;
        }
    }
    auto field = std::make_unique<TMimeHeaderField>(Name, Value);
    field->SetAllowLongHeaderLines(fAllowLongHeaderLines);
    fHeaderFields.push_back(std::move(field));
    return fHeaderFields.back().get();
}

TMimeHeaderField* TMimeHeader::SetField(std::u16string_view Name, std::u16string_view Value, int32_t Index,
                                        bool ClearParams) {
    if (TMimeHeaderField* field = GetField(Name, Index)) {
        field->SetValue(Value);
        if (ClearParams) field->ClearParams();
        return field;
    }
    // Index plays no part here: asking for Index 3 when only one such field exists appends a
    // second one, not a fourth.
    return AddField(Name, Value);
}

TMimeHeaderField* TMimeHeader::ReplaceField(std::unique_ptr<TMimeHeaderField> Field) {
    if (!Field) return nullptr;
    // Every field of the name goes, and the new one lands at the end whatever position the old
    // ones had. The erase must come before the move, since the comparison still reads Field.
    std::erase_if(fHeaderFields, [&](const auto& f) { return SameTextWide(f->Name(), Field->Name()); });
    fHeaderFields.push_back(std::move(Field));
    return fHeaderFields.back().get();
}

TMimeHeaderField* TMimeHeader::GetField(std::u16string_view Name, int32_t Index) const {
    for (const auto& field : fHeaderFields) {
        // Index drops only on a name match, because && skips the right side otherwise. With Index
        // 1 the first match lowers it to 0 and the second is returned. A negative Index never
        // matches.
        if (SameTextWide(field->Name(), Name) && Index-- == 0) return field.get();
    }
    return nullptr;
}

TMimeHeaderField* TMimeHeader::GetField(int32_t Index) const {
    return Index >= 0 && Index < FieldsCount() ? fHeaderFields[Index].get() : nullptr;
}

void TMimeHeader::DeleteField(std::u16string_view Name, int32_t Index) {
    if (Name.empty()) return;
    for (auto it = fHeaderFields.begin(); it != fHeaderFields.end(); ++it) {
        if (SameTextWide((*it)->Name(), Name) && Index-- == 0) {
            fHeaderFields.erase(it);
            return;
        }
    }
}

void TMimeHeader::DeleteField(int32_t Index) {
    if (Index >= 0 && Index < FieldsCount()) fHeaderFields.erase(fHeaderFields.begin() + Index);
}

TMailAddressList* TMimeHeader::AddMailAddressList(std::unique_ptr<TMailAddressList> Value) {
    if (!Value) return nullptr;
    fAddressList.push_back(std::move(Value));
    return fAddressList.back().get();
}

TMailAddressList* TMimeHeader::GetMailAddressList(int32_t Index) const {
    return Index >= 0 && Index < MailAddressListCount() ? fAddressList[Index].get() : nullptr;
}

// Index runs over the existing lists first and then over the fields that can become lists. With
// Index 1, one list, a field that names nobody and a good field, the list lowers Index to 0, the
// second is passed over uncounted, and the third is converted and returned.
TMailAddressList* TMimeHeader::GetMailAddressList(std::u16string_view Name, int32_t Index) {
    for (const auto& list : fAddressList) {
        if (SameTextWide(list->FieldName(), Name) && Index-- == 0) return list.get();
    }
    for (int32_t i = 0; TMimeHeaderField* field = GetField(Name, i); ++i) {
        auto list = ListOfField(*field, Name);
        if (!list || Index-- > 0) continue;
        // Here i counts fields of this name, just as GetField does, so it removes the field just
        // read. The list must be built before this, as field dangles afterwards.
        DeleteField(Name, i);
        return AddMailAddressList(std::move(list));
    }
    return nullptr;
}

std::vector<TMailAddressList*> TMimeHeader::GetMailAddressLists(std::u16string_view Name) {
    std::vector<TMailAddressList*> lists;
    for (const auto& list : fAddressList) {
        if (SameTextWide(list->FieldName(), Name)) lists.push_back(list.get());
    }
    // In one walk, as GetMailAddressList would turn them into lists one by one.
    std::vector<std::unique_ptr<TMimeHeaderField>> kept;
    // Moved fields leave null pointers in fHeaderFields until the vector is replaced below, so
    // nothing in this loop may call GetField. Adding lists is fine: it touches only fAddressList,
    // and the pointers already collected stay valid when that vector grows.
    for (auto& field : fHeaderFields) {
        auto list = SameTextWide(field->Name(), Name) ? ListOfField(*field, Name) : nullptr;
        if (list) {
            lists.push_back(AddMailAddressList(std::move(list)));
        } else {
            kept.push_back(std::move(field));
        }
    }
    fHeaderFields = std::move(kept);
    return lists;
}

void TMimeHeader::DeleteMailAddressList(int32_t Index) {
    if (Index >= 0 && Index < MailAddressListCount()) fAddressList.erase(fAddressList.begin() + Index);
}

void TMimeHeader::DeleteMailAddressList(std::u16string_view Name, int32_t Index) {
    for (int32_t i = 0; i < MailAddressListCount(); ++i) {
        // Returns at once, since the erase shifts the later indexes.
        if (SameTextWide(fAddressList[i]->FieldName(), Name) && Index-- == 0) return DeleteMailAddressList(i);
    }
}

TMimeResult TMimeHeader::Parse(std::string_view ASource, std::u16string& Charset, bool IgnoreNativeCharset) {
    Clear();
    size_t position = 0;
    bool sawContentType = false;
    std::u16string headerCharset;
    while (position + 1 < ASource.size() || (position < ASource.size() && ASource[position] != '\n')) {
        // An empty line ends the header, whether it is written as CR LF, a lone LF or a lone CR.
        // The body after it is not read.
        if (ASource.substr(position, 2) == "\r\n" || ASource[position] == '\n' || ASource[position] == '\r') break;
        const size_t before = position;
        auto field = std::make_unique<TMimeHeaderField>();
        field->SetAllowLongHeaderLines(fAllowLongHeaderLines);
        field->ParseField(ASource, position, Charset, IgnoreNativeCharset);
        // A field that consumed nothing would repeat forever.
        if (position == before) break;
        if (field->Name().empty()) continue;
        if (!sawContentType && SameTextWide(field->Name(), u"Content-Type")) {
            sawContentType = true;
            headerCharset = std::u16string(Trim(field->GetParamValue(u"charset")));
        }
        fHeaderFields.push_back(std::move(field));
    }
    // This waits until all fields are read, so Content-Type has the same effect wherever it stands
    // in the header.
    if (!headerCharset.empty()) Charset = headerCharset;
    // The charset of the body says nothing about header text when it does not read ASCII as ASCII.
    const TCharset charset(Charset);
    // For a UTF-16 body the caller still gets that charset back through Charset, while header text
    // is read with an empty charset name.
    const std::u16string textCharset = charset.Known() && !charset.AsciiCompatible() ? u"" : Charset;
    std::vector<std::unique_ptr<TMimeHeaderField>> kept;
    kept.reserve(fHeaderFields.size());
    // The names of address fields kept as fields. The later fields of such a name stay fields too, so that a
    // repeated field's lists, made on demand, keep the order of the header.
    std::vector<std::u16string> keptNames;
    const auto wasKept = [&](std::u16string_view name) {
        return std::any_of(keptNames.begin(), keptNames.end(),
                           [&](const std::u16string& kept) { return SameTextWide(kept, name); });
    };
    for (auto& field : fHeaderFields) {
        if (fParseAddresses && IsAddressField(field->Name()) && !wasKept(field->Name())) {
            auto list = std::make_unique<TMailAddressList>();
            list->SetFieldName(field->Name());
            // A field that names nobody stays too: `From: Buchhaltung` is still what the sender wrote.
            if (list->Parse(Widen(field->Body()), textCharset, IgnoreNativeCharset) == 0 &&
                NamesSomebody(*list, field->Body())) {
                fAddressList.push_back(std::move(list));
                continue;
            }
            // A field that does not read as addresses stays a field and is written back as it came.
            keptNames.push_back(field->Name());
        }
        // Address fields that stayed fields are decoded too, but their parameters are not
        // combined, nor are those of unstructured fields, whatever the option says.
        field->Decode(textCharset, IgnoreNativeCharset,
                      FCombineParameters && !IsAddressField(field->Name()) && !IsUnstructuredField(field->Name()));
        kept.push_back(std::move(field));
    }
    fHeaderFields = std::move(kept);
    return 0;
}

// Writes the lists, then the fields, asking the handler along the way: event 4 comes before the
// lists, 5 before each list, 6 after them, 7 before the fields, 8 before each field and 9 at the
// end. An error does not stop the work; the first non-zero result is remembered and returned.
TMimeResult TMimeHeader::Assemble(std::string& sResult, std::u16string_view Charset, THeaderEncoding Encoding,
                                  TMimePartHandler* MessagePartHandler) {
    TMimeResult result = 0;
    std::string text;
    bool skip = false, handled = false;
    auto ask = [&](int32_t event, int32_t index) {
        if (!MessagePartHandler) return false;
        // Both flags are reset for each question, so a skip answers only for the element just
        // asked about. With no handler they stay false and everything is written.
        skip = handled = false;
        const TMimeResult answer = AskAssembleHandler(MessagePartHandler, {nullptr, Charset, Encoding, u"", u"", u""},
                                                      event, index, skip, handled);
        if (answer && !result) result = answer;
        return handled;
    };
    // When the handler reports an event as handled, the method returns at once and the text
    // gathered so far is not added to sResult.
    if (ask(4, -1)) return result;
    for (size_t i = 0; i < fAddressList.size(); ++i) {
        if (ask(5, static_cast<int32_t>(i))) return result;
        if (skip) continue;
        const TMailAddressList& list = *fAddressList[i];
        if (list.TotalCount() == 0 && list.GroupsCount() == 0) continue;
        std::string field;
        const TMimeResult answer = list.Assemble(list.FieldName(), field, Charset, Encoding, fAllowLongHeaderLines);
        if (answer && !result) result = answer;
        text += field;
    }
    if (ask(6, -1) || ask(7, -1)) return result;
    for (size_t i = 0; i < fHeaderFields.size(); ++i) {
        if (ask(8, static_cast<int32_t>(i))) return result;
        if (skip) continue;
        const TMimeResult answer = fHeaderFields[i]->AssembleField(text, Charset, Encoding);
        if (answer && !result) result = answer;
    }
    if (ask(9, -1)) return result;
    sResult += text;
    return result;
}

std::u16string GetBoundaryDelimiter(TMimeHeader* Header) {
    const TMimeHeaderField* field = Header ? Header->GetField(u"Content-Type") : nullptr;
    if (!field) return u"";
    std::u16string boundary = field->GetParamValue(u"boundary");
    if (!boundary.empty() && boundary.back() == u'"') StripFirstAndLast(boundary);
    // The line break before the dashes belongs to the delimiter, not to the part that precedes it.
    // A boundary of abc gives CR LF followed by --abc, while a header without Content-Type gives
    // an empty string.
    return u"\r\n--" + boundary;
}

}  // namespace orn
