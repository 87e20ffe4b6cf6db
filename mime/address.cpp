#include "mime/address.h"

#include <algorithm>

#include "mime/header_text.h"
#include "platform/runtime/text.h"

namespace orn {
namespace {

enum class TTokenKind { Atom, Quoted, Comment, Angle, Comma, Semicolon, Colon };

struct TToken {
    TTokenKind kind;
    std::u16string text;
    bool blankBefore;
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Splits an address field into tokens. `malformed` is set for an unclosed quote, comment or angle address.
std::vector<TToken> Tokenize(std::u16string_view s, bool& malformed) {
    std::vector<TToken> tokens;
    bool blank = false;
    for (size_t i = 0; i < s.size();) {
        const char16_t c = s[i];
        if (IsBlank(c)) {
            blank = true;
            ++i;
            continue;
        }
        TToken token{TTokenKind::Atom, u"", blank};
        blank = false;
        if (c == u'"') {
            token.kind = TTokenKind::Quoted;
            size_t j = i + 1;
            for (; j < s.size() && s[j] != u'"'; ++j) {
                if (s[j] == u'\\' && j + 1 < s.size()) ++j;
                token.text += s[j];
            }
            if (j >= s.size()) malformed = true;
            i = j + 1;
        } else if (c == u'(') {
            token.kind = TTokenKind::Comment;
            int depth = 1;
            size_t j = i + 1;
            for (; j < s.size(); ++j) {
                if (s[j] == u'\\' && j + 1 < s.size()) {
                    token.text += s[++j];
                    continue;
                }
                if (s[j] == u'(') ++depth;
                if (s[j] == u')' && --depth == 0) break;
                token.text += s[j];
            }
            if (j >= s.size()) malformed = true;
            i = j + 1;
        } else if (c == u'<') {
            token.kind = TTokenKind::Angle;
            size_t j = i + 1;
            bool quoted = false;
            for (; j < s.size() && (quoted || s[j] != u'>'); ++j) {
                if (s[j] == u'"') quoted = !quoted;
                if (!IsBlank(s[j]) || quoted) token.text += s[j];
            }
            if (j >= s.size()) malformed = true;
            i = j + 1;
        } else if (c == u',' || c == u';' || c == u':') {
            token.kind = c == u',' ? TTokenKind::Comma : c == u';' ? TTokenKind::Semicolon : TTokenKind::Colon;
            ++i;
        } else {
            size_t j = i;
            if (s.substr(i, 2) == u"=?") {
                // An encoded word may hold characters that end atoms elsewhere.
                // Each search starts after the last; a word without its three question marks is an atom.
                size_t end = s.find(u'?', i + 2);
                if (end != s.npos) end = s.find(u'?', end + 1);
                if (end != s.npos) end = s.find(u"?=", end + 1);
                if (end != s.npos && std::none_of(s.begin() + i, s.begin() + end, IsBlank)) j = end + 2;
            }
            while (j < s.size() && !IsBlank(s[j]) && std::u16string_view(u"\"(<,;:").find(s[j]) == s.npos) ++j;
            token.text = s.substr(i, j - i);
            i = j;
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// One address or bare phrase between commas.
struct TItem {
    std::vector<const TToken*> words;  // atoms and quoted strings, in order
    std::vector<std::u16string> comments;
    const TToken* angle = nullptr;
    bool HasAt() const {
        return std::any_of(words.begin(), words.end(), [](const TToken* t) {
            return t->kind == TTokenKind::Atom && t->text.find(u'@') != std::u16string::npos;
        });
    }
    bool Empty() const { return words.empty() && !angle && comments.empty(); }
};

std::u16string Decode(std::u16string_view raw, std::u16string_view charset, bool ignoreNative) {
    std::u16string text;
    int32_t error = 0;
    DecodeHeaderText(raw, charset, ignoreNative, text, error);
    return text;
}

// The display name: words joined by one blank, quoted strings as they stand, encoded words decoded.
std::u16string Phrase(const std::vector<const TToken*>& words, std::u16string_view charset, bool ignoreNative) {
    std::u16string raw;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i && (words[i]->blankBefore || words[i]->kind == TTokenKind::Quoted ||
                  words[i - 1]->kind == TTokenKind::Quoted)) {
            raw += u' ';
        }
        raw += words[i]->text;
    }
    return Decode(raw, charset, ignoreNative);
}

// The address spec from the words of an item without angle brackets: joined without blanks.
std::u16string AddrSpec(const std::vector<const TToken*>& words) {
    std::u16string spec;
    for (const TToken* word : words) {
        if (word->kind == TTokenKind::Quoted) {
            std::u16string quoted = word->text;
            QuoteIfNeeded(quoted);
            spec += quoted.empty() ? u"\"\"" : quoted;
        } else {
            spec += word->text;
        }
    }
    return spec;
}

// Drops a source route: <@a,@b:x@y> is x@y.
std::u16string AngleAddress(std::u16string_view text) {
    if (!text.empty() && text[0] == u'@') {
        const size_t colon = text.find(u':');
        if (colon != text.npos) text.remove_prefix(colon + 1);
    }
    return std::u16string(text);
}

bool ValidAddress(std::u16string_view address) {
    return std::none_of(address.begin(), address.end(), [](char16_t c) { return c <= 0x20 || c >= 0x7F; });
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

TMimeResult TMailAddressList::Parse(std::u16string_view wsSource, std::u16string_view Charset,
                                    bool IgnoreNativeCharset) {
    bool malformed = false;
    const std::vector<TToken> tokens = Tokenize(wsSource, malformed);
    TMailAddressGroup* group = nullptr;
    TItem item;
    std::u16string pendingPhrase;  // a bare phrase before a comma, as in `Doe, John <j@x.de>`
    auto finish = [&] {
        std::unique_ptr<TMailAddress> address;
        if (item.angle) {
            address = std::make_unique<TMailAddress>();
            address->SetPlainAddress(AngleAddress(item.angle->text));
            std::u16string name = Phrase(item.words, Charset, IgnoreNativeCharset);
            if (!pendingPhrase.empty()) name = name.empty() ? pendingPhrase : pendingPhrase + u", " + name;
            address->SetAlias(std::move(name));
        } else if (item.HasAt()) {
            address = std::make_unique<TMailAddress>();
            address->SetPlainAddress(AddrSpec(item.words));
        } else if (!item.words.empty()) {
            // No address yet: the words may be the first half of an unquoted name with a comma.
            pendingPhrase = Phrase(item.words, Charset, IgnoreNativeCharset);
            item = {};
            return;
        }
        if (address) {
            std::u16string comments;
            for (const auto& comment : item.comments) {
                if (!comments.empty()) comments += u"\r\n";
                comments += Decode(comment, Charset, IgnoreNativeCharset);
            }
            address->SetComments(std::move(comments));
            if (group)
                group->Adopt(std::move(address));
            else
                Adopt(std::move(address));
            pendingPhrase.clear();
        }
        item = {};
    };
    for (const TToken& token : tokens) {
        switch (token.kind) {
            case TTokenKind::Atom:
            case TTokenKind::Quoted:
                if (item.angle) {
                    // Text after an angle address starts no new address; keep it as a comment.
                    item.comments.push_back(token.text);
                } else {
                    item.words.push_back(&token);
                }
                break;
            case TTokenKind::Comment:
                item.comments.push_back(token.text);
                break;
            case TTokenKind::Angle:
                if (!item.angle) item.angle = &token;
                break;
            case TTokenKind::Comma:
                // A comma always ends the current address (`root,c@x.de` is two items).
                if (item.angle || item.HasAt()) pendingPhrase.clear();
                finish();
                break;
            case TTokenKind::Colon:
                if (!group && !item.angle && !item.HasAt()) {
                    auto newGroup = std::make_unique<TMailAddressGroup>();
                    std::u16string name = Phrase(item.words, Charset, IgnoreNativeCharset);
                    if (!pendingPhrase.empty()) name = pendingPhrase + u", " + name;
                    newGroup->SetName(std::move(name));
                    group = AddGroup(std::move(newGroup));
                    item = {};
                    pendingPhrase.clear();
                } else {
                    item.words.push_back(&token);
                }
                break;
            case TTokenKind::Semicolon:
                finish();
                pendingPhrase.clear();
                group = nullptr;
                break;
        }
    }
    finish();
    return malformed ? 1 : 0;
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
        if (IsAscii(text) && text.find(u"=?") == text.npos && Encoding != he8bit) {
            QuoteIfNeeded(text);
            AppendFolded(out, " " + Narrow(text), AllowLongHeaderLines);
        } else {
            if (Encoding == he8bit) QuoteIfNeeded(text);
            out += ' ';
            if (EncodeHeaderValue(text, out, Charset, AllowLongHeaderLines, Encoding, THeaderTextKind::Phrase))
                result = 1;
        }
    };
    auto writeAddress = [&](const TMailAddress& address) {
        std::string item;
        if (address.IsAlias()) writeName(address.Alias(), item);
        if (!address.IsAddress() && !(returnPath && !address.IsAlias())) result = 1;
        // An address must be plain ASCII without controls; it is written as it is, and the failure reported.
        if (!ValidAddress(address.Address())) result = 1;
        const std::string spec = Utf8Encode(address.Address());
        if (address.IsAlias() || returnPath)
            item += " <" + spec + ">";
        else
            item += " " + spec;
        if (!address.IsAlias() && !address.Comments().empty() && IsAscii(address.Comments())) {
            std::u16string comment = address.Comments();
            for (char16_t& c : comment) {
                if (c == u'\r' || c == u'\n' || c == u'(' || c == u')' || c == u'\\' || c == 0) c = u' ';
            }
            item += " (" + Narrow(comment) + ")";
        }
        return item;
    };
    size_t items = 0;
    const size_t total = fAddresses.size() + fGroups.size();
    for (const auto& address : fAddresses) {
        AppendFolded(line, writeAddress(*address) + (++items < total ? "," : ""), AllowLongHeaderLines);
    }
    for (const auto& group : fGroups) {
        std::string text;
        writeName(group->Name(), text);
        text += ":";
        AppendFolded(line, text, AllowLongHeaderLines);
        for (int32_t i = 0; i < group->AddressesCount(); ++i) {
            AppendFolded(line, writeAddress(*group->GetAddress(i)) + (i + 1 < group->AddressesCount() ? "," : ""),
                         AllowLongHeaderLines);
        }
        line += ";";
        if (++items < total) line += ",";
    }
    if (!FieldName.empty()) line += "\r\n";
    sResult = std::move(line);
    return result;
}

}  // namespace orn
