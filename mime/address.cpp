#include "mime/address.h"

#include <algorithm>

#include "mime/header_text.h"
#include "platform/runtime/text.h"
#include "platform/security/charset.h"

namespace orn {
namespace {

// Printable ASCII; a blank only inside the quotes of a local part (`"john doe"@x.de`).
bool ValidAddress(std::u16string_view address) {
    bool quoted = false;
    for (size_t i = 0; i < address.size(); ++i) {
        const char16_t c = address[i];
        if (c < 0x20 || c >= 0x7F || (c == u' ' && !quoted)) return false;
        if (c == u'\\' && quoted) {
            ++i;
            if (i < address.size() && (address[i] < 0x20 || address[i] >= 0x7F)) return false;
        } else if (c == u'"') {
            quoted = !quoted;
        }
    }
    return !quoted;
}

// The address as a reader finds it in `text`, empty unless the text holds exactly one address and nothing amiss.
std::u16string ReadAddress(std::u16string_view text) {
    TMailAddressList list;
    if (list.Parse(text) != 0 || list.Count() != 1 || list.GroupsCount() != 0) return {};
    return list.GetAddress(0)->Address();
}

// Whether the address, written in angle brackets or bare, reads back as itself, or as what the address reads as
// (`"john"@x.de` comes back as john@x.de). `"Meier" <>m@x.de>>` would come back as >m@x.de.
bool ReadsBack(const std::u16string& address, bool angled) {
    const std::u16string back = ReadAddress(angled ? u"<" + address + u">" : address);
    return !back.empty() && (back == address || back == ReadAddress(address));
}

}  // namespace

// ---- TMailAddress ----

TMailAddress::TMailAddress(std::u16string_view AAlias, std::u16string_view AAddress) {
    SetAddress(AAddress);
    if (!AAlias.empty()) fAlias = AAlias;
}

void TMailAddress::SetAddress(std::u16string_view Value) {
    fAddress.clear();
    fAlias.clear();
    if (Value.find(u'@') == Value.npos) return;
    TMailAddressList list;
    list.Parse(Value);
    if (const TMailAddress* found = list.GetAddressFromAll(0)) {
        fAddress = found->Address();
        fAlias = found->Alias();
    }
}

// ---- TMailAddressGroup ----

void TMailAddressGroup::Clear() {
    fAddresses.clear();
    fName.clear();
}

std::unique_ptr<TMailAddressGroup> TMailAddressGroup::Clone() const {
    auto group = std::make_unique<TMailAddressGroup>();
    group->fName = fName;
    for (const auto& address : fAddresses) group->fAddresses.push_back(address->Clone());
    return group;
}

TMailAddress* TMailAddressGroup::AddAddress(std::u16string_view AAlias, std::u16string_view AAddress) {
    return Adopt(std::make_unique<TMailAddress>(AAlias, AAddress));
}

TMailAddress* TMailAddressGroup::Adopt(std::unique_ptr<TMailAddress> AAddress) {
    fAddresses.push_back(std::move(AAddress));
    return fAddresses.back().get();
}

void TMailAddressGroup::DeleteAddress(int32_t Index) {
    if (Index >= 0 && Index < AddressesCount()) fAddresses.erase(fAddresses.begin() + Index);
}

TMailAddress* TMailAddressGroup::GetAddress(int32_t Index) const {
    return Index >= 0 && Index < AddressesCount() ? fAddresses[Index].get() : nullptr;
}

int32_t TMailAddressGroup::IndexOfAddress(const TMailAddress* AAddress) const {
    for (int32_t i = 0; i < AddressesCount(); ++i) {
        if (fAddresses[i].get() == AAddress) return i;
    }
    return -1;
}

// ---- TMailAddressList ----

int32_t TMailAddressList::TotalCount() const {
    int32_t total = Count();
    for (const auto& group : fGroups) total += group->AddressesCount();
    return total;
}

void TMailAddressList::Clear() {
    fAddresses.clear();
    fGroups.clear();
}

std::unique_ptr<TMailAddressList> TMailAddressList::Clone() const {
    auto list = std::make_unique<TMailAddressList>();
    list->fFieldName = fFieldName;
    for (auto it = fAddresses.rbegin(); it != fAddresses.rend(); ++it) list->fAddresses.push_back((*it)->Clone());
    for (auto it = fGroups.rbegin(); it != fGroups.rend(); ++it) list->fGroups.push_back((*it)->Clone());
    return list;
}

TMailAddress* TMailAddressList::AddAddress(std::u16string_view Alias, std::u16string_view Address) {
    return Adopt(std::make_unique<TMailAddress>(Alias, Address));
}

TMailAddress* TMailAddressList::Adopt(std::unique_ptr<TMailAddress> AAddress) {
    fAddresses.push_back(std::move(AAddress));
    return fAddresses.back().get();
}

TMailAddressGroup* TMailAddressList::AddGroup(std::unique_ptr<TMailAddressGroup> Group) {
    if (!Group) return nullptr;
    fGroups.push_back(std::move(Group));
    return fGroups.back().get();
}

TMailAddressGroup* TMailAddressList::AddGroup(const TMailAddressGroup& Group) { return AddGroup(Group.Clone()); }

void TMailAddressList::DeleteAddress(int32_t Index) {
    if (Index >= 0 && Index < Count()) fAddresses.erase(fAddresses.begin() + Index);
}

void TMailAddressList::DeleteGroup(int32_t Index) {
    if (Index >= 0 && Index < GroupsCount()) fGroups.erase(fGroups.begin() + Index);
}

void TMailAddressList::DeleteGroup(std::u16string_view GroupName) {
    for (int32_t i = 0; i < GroupsCount(); ++i) {
        if (SameTextWide(fGroups[i]->Name(), GroupName)) return DeleteGroup(i);
    }
}

TMailAddress* TMailAddressList::GetAddress(int32_t Index) const {
    return Index >= 0 && Index < Count() ? fAddresses[Index].get() : nullptr;
}

TMailAddressGroup* TMailAddressList::GetGroup(int32_t Index) const {
    return Index >= 0 && Index < GroupsCount() ? fGroups[Index].get() : nullptr;
}

std::u16string TMailAddressList::GetGroupName(int32_t Index) const {
    const TMailAddressGroup* group = GetGroup(Index);
    return group ? group->Name() : u"";
}

int32_t TMailAddressList::IndexOfAddress(const TMailAddress* Address) const {
    for (int32_t i = 0; i < Count(); ++i) {
        if (fAddresses[i].get() == Address) return i;
    }
    return -1;
}

TMailAddress* TMailAddressList::GetAddressFromAll(int32_t Index) const {
    if (Index < 0) return nullptr;
    if (Index < Count()) return fAddresses[Index].get();
    Index -= Count();
    for (const auto& group : fGroups) {
        if (Index < group->AddressesCount()) return group->GetAddress(Index);
        Index -= group->AddressesCount();
    }
    return nullptr;
}

TMimeResult TMailAddressList::Assemble(std::u16string_view FieldName, std::string& sResult, std::u16string_view Charset,
                                       THeaderEncoding Encoding, bool AllowLongHeaderLines) const {
    TMimeResult result = 0;
    const bool returnPath = SameTextWide(FieldName, u"Return-Path");
    std::string line = Narrow(FieldName) + ":";
    auto writeName = [&](const std::u16string& name, std::string& out) {
        std::u16string text = name;
        for (char16_t& c : text) {
            if (c == u'\r' || c == u'\n' || c == 0) c = u' ';
        }
        std::string raw;
        if (IsAscii(text) && text.find(u"=?") == text.npos && Encoding != he8bit) {
            QuotePhrase(text);
            AppendFolded(out, " " + Narrow(text), AllowLongHeaderLines);
        } else if (Encoding == he8bit && text.find(u"=?") == text.npos && TCharset(Charset).Encode(text, raw)) {
            QuotePhrase(text);
            if (EncodeHeaderValue(u" " + text, out, Charset, AllowLongHeaderLines, he8bit, THeaderTextKind::Phrase))
                result = 1;
        } else {
            // The blank before the name is where the line may fold when the name's first word does not fit.
            if (EncodeHeaderValue(u" " + text, out, Charset, AllowLongHeaderLines,
                                  Encoding == he8bit ? heAutoDetect : Encoding, THeaderTextKind::Phrase))
                result = 1;
        }
    };
    // Every piece goes straight into the line, so that it is folded once, against the line's true column.
    auto writeAddress = [&](const TMailAddress& address, std::string_view separator) {
        if (address.IsAlias()) writeName(address.Alias(), line);
        if (!address.IsAddress() && !(returnPath && !address.IsAlias())) result = 1;
        // An address must be plain ASCII without controls; one that is not fails the writing, and a control in it
        // becomes a blank, so that a failed assembly never carries a header line of the caller's making.
        if (!ValidAddress(address.Address())) result = 1;
        // Nor may an address go out in a form that readers, this engine among them, take for another address.
        if (address.IsAddress() && !ReadsBack(address.Address(), address.IsAlias() || returnPath)) result = 1;
        std::u16string text = address.Address();
        for (char16_t& c : text) {
            if (c < 0x20) c = u' ';
        }
        const std::string spec = Utf8Encode(text);
        std::string item = address.IsAlias() || returnPath ? " <" + spec + ">" : " " + spec;
        if (!address.IsAlias() && !address.Comments().empty() && IsAscii(address.Comments())) {
            std::u16string comment = address.Comments();
            for (char16_t& c : comment) {
                if (c < 0x20 || c == u'(' || c == u')' || c == u'\\') c = u' ';
            }
            item += " (" + Narrow(comment) + ")";
        }
        AppendFolded(line, item.append(separator), AllowLongHeaderLines);
    };
    size_t items = 0;
    const size_t total = fAddresses.size() + fGroups.size();
    for (const auto& address : fAddresses) writeAddress(*address, ++items < total ? "," : "");
    for (const auto& group : fGroups) {
        writeName(group->Name(), line);
        line += ":";
        for (int32_t i = 0; i < group->AddressesCount(); ++i)
            writeAddress(*group->GetAddress(i), i + 1 < group->AddressesCount() ? "," : "");
        line += ";";
        if (++items < total) line += ",";
    }
    if (!FieldName.empty()) line += "\r\n";
    sResult = std::move(line);
    return result;
}

}  // namespace orn
