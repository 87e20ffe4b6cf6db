#include <algorithm>
#include <set>

#include "core/utils/str_utils.h"

namespace orn {
namespace {

using TText = std::u16string;
using TView = std::u16string_view;

TText Quoted(TView text) { return u'"' + ReplaceAll(text, u"\"", u"\"\"") + u'"'; }

// The text begins with the opening quote; a missing closing one ends it with the text.
TText TakeQuoted(TView& text) {
    TText item;
    for (;;) {
        const auto piece = text.substr(1, text.find(u'"', 1) - 1);
        item += piece;
        text.remove_prefix(std::min(piece.size() + 2, text.size()));
        if (!text.starts_with(u'"')) return item;
        item += u'"';
    }
}

struct TSplitRules {
    char16_t Separator;
    // An unquoted item ends at a character below this one.
    char16_t LowestInItem;
    bool SkipsBlanks;
    bool KeepsQuotes = false;
};

TStringList SplitItems(TView text, const TSplitRules& rules) {
    TStringList items;
    auto skipBlanks = [&] { text = rules.SkipsBlanks ? TrimLeft(text) : text; };
    for (skipBlanks(); !text.empty(); skipBlanks()) {
        if (text.starts_with(u'"')) {
            const TText item = TakeQuoted(text);
            items.emplace_back(rules.KeepsQuotes ? u'"' + item + u'"' : item);
        } else {
            const auto end =
                std::ranges::find_if(text, [&](char16_t c) { return c < rules.LowestInItem || c == rules.Separator; });
            text.remove_prefix(items.emplace_back(TView(text.begin(), end)).size());
        }
        skipBlanks();
        if (text.starts_with(rules.Separator)) text.remove_prefix(1);
    }
    return items;
}

}  // namespace

// An exchange sort: the order it leaves among lines that differ only in case is what hosts see.
void TOrnStrUtils::SortStrings(TStringList& Strings, bool Ascending) {
    auto below = [](TView a, TView b) {
        return std::ranges::lexicographical_compare(a, b, {}, UpCase<char16_t>, UpCase<char16_t>);
    };
    for (auto first = Strings.begin(); first != Strings.end(); ++first) {
        for (auto later = first + 1; later != Strings.end(); ++later) {
            if (Ascending ? below(*later, *first) : below(*first, *later)) std::iter_swap(first, later);
        }
    }
}

void TOrnStrUtils::DeleteEmptyLines(TStringList& Strings) {
    std::erase_if(Strings, [](TView line) { return Trim(line).empty(); });
}

void TOrnStrUtils::DeleteCommentLines(TStringList& Strings, TView CommentStr) {
    const TView mark = Trim(CommentStr);
    std::erase_if(Strings, [&](TView line) { return !mark.empty() && Trim(line).starts_with(mark); });
}

void TOrnStrUtils::DeleteDuplicateStrings(TStringList& Strings, bool CaseSensitive, bool CleanPaths) {
    std::set<TText> seen;
    TStringList kept;
    for (TStringItem line : Strings) {
        if (CleanPaths) {
            line.assign(TText(Trim(line)));
            if (line.ends_with(u'\\')) line.pop_back();
            if (line.empty()) continue;
        }
        if (seen.insert(CaseSensitive ? TText(line) : UnicodeUpperCase(line)).second) kept.push_back(std::move(line));
    }
    Strings = std::move(kept);
}

void TOrnStrUtils::FreeListObjects(TStringList& Strings) {
    for (TStringItem& line : Strings) line.Object.reset();
}

TText TOrnStrUtils::GetExtCommaText(const TStringList& ST, char16_t Trenner, bool OrgMode) {
    if (ST.size() == 1 && ST.front().empty()) return Quoted(u"");
    auto needsQuotes = [&](char16_t c) { return c == u'"' || c == Trenner || c < u' ' || (OrgMode && c == u' '); };
    TText text;
    for (const TText& item : ST) {
        if (&item != &ST.front()) text += Trenner;
        text += std::ranges::any_of(item, needsQuotes) ? Quoted(item) : item;
    }
    return text;
}

void TOrnStrUtils::SetExtCommaText(TView Value, TStringList& T, char16_t Trenner, bool OrgMode) {
    T = SplitItems(Value, {.Separator = Trenner, .LowestInItem = OrgMode ? u'!' : u'\0', .SkipsBlanks = OrgMode});
}

void TOrnStrUtils::SplitKommaText(TView Value, char16_t Trenner, TStringList& T, bool LeaveQuotes) {
    T = SplitItems(Value,
                   {.Separator = Trenner, .LowestInItem = u' ', .SkipsBlanks = true, .KeepsQuotes = LeaveQuotes});
}

TText TOrnStrUtils::GetCommaPos(TView S, int Index, char16_t Trenner, bool OrgMode) {
    TStringList items;
    SetExtCommaText(S, items, Trenner, OrgMode);
    return Index >= 0 && Index < std::ssize(items) ? TText(items[Index]) : u"";
}

void TOrnStrUtils::SetCommaPos(TText& S, int Index, const TVariant& SubStr, char16_t Trenner, bool OrgMode) {
    if (Index < 0) return;
    TStringList items;
    SetExtCommaText(S, items, Trenner, OrgMode);
    items.resize(std::max(items.size(), static_cast<size_t>(Index) + 1));
    items[Index].assign(SubStr.ToText());
    S = GetExtCommaText(items, Trenner, OrgMode);
}

TText TOrnStrUtils::GetPos(TView S, int Index, char16_t Trenner) { return GetCommaPos(S, Index, Trenner, false); }

void TOrnStrUtils::SetPos(TText& S, int Index, const TVariant& SubStr, char16_t Trenner) {
    SetCommaPos(S, Index, SubStr, Trenner, false);
}

}  // namespace orn
