#include <algorithm>

#include "core/utils/str_utils.h"

namespace orn {
namespace {

using TText = std::u16string;
using TView = std::u16string_view;

TText SectionHeader(TView section, TView brackets) {
    if (brackets.size() != 2) brackets = u"[]";
    return brackets[0] + TText(section) + brackets[1];
}

// From the header line up to the next one; empty when there is no such section. Lines are compared as `trim` leaves
// them.
auto FindSection(auto& lines, TView header, char16_t opening, TView (*trim)(TView),
                 bool (*same)(TView, TView) = UnicodeSameText) {
    const auto first = std::ranges::find_if(lines, [&](TView line) { return same(trim(line), header); });
    const auto last = std::find_if(std::ranges::next(first, 1, lines.end()), lines.end(),
                                   [&](TView line) { return trim(line).starts_with(opening); });
    return std::ranges::subrange(first, last);
}

auto FindSection(auto& lines, TView header) { return FindSection(lines, header, header.front(), Trim); }

// A line without "=" names nothing.
auto FindEntry(const auto& section, TView name) {
    return std::ranges::find_if(section.next(), [&](TView line) {
        return line.find(u'=') != line.npos && UnicodeSameText(TOrnStrUtils::GetLValue(Trim(line), u'='), name);
    });
}

}  // namespace

TText TOrnStrUtils::GetStringValue(TView Source, TView Feldname, TView Default) {
    for (const TView line : SplitLines(Source)) {
        const size_t equals = line.find(u'=');
        if (equals != line.npos && UnicodeSameText(line.substr(0, equals), Feldname)) return GetRValue(line, u'=');
    }
    return TText(Default);
}

bool TOrnStrUtils::GetBooleanValue(TView Source, TView Feldname, TView ADefault) {
    TText value = Feldname.empty() ? TText(Source) : GetStringValue(Source, Feldname, u"");
    return value.append(ADefault).find_first_of(u"1JjYyOo") == 0;
}

TText TOrnStrUtils::GetNullableStringValueEx(TView Source, TView Section, TView Feldname, bool& AIsResult,
                                             TView KLammer) {
    const auto lines = SplitLines(Source);
    const auto section = FindSection(lines, SectionHeader(Section, KLammer));
    AIsResult = !section.empty();
    const auto entry = FindEntry(section, Feldname);
    return entry == section.end() ? u"" : GetRValue(Trim(*entry), u'=');
}

TText TOrnStrUtils::GetStringValueEx(TView Source, TView Section, TView Feldname, TView KLammer) {
    bool exists = false;
    return GetNullableStringValueEx(Source, Section, Feldname, exists, KLammer);
}

TText TOrnStrUtils::SetStringValueEx(TView Source, TView Section, TView Feldname, TView Value, TView KLammer) {
    const TText header = SectionHeader(Section, KLammer);
    const TText newEntry = TText(Feldname).append(u"=").append(Value);
    const bool blank = Trim(Value).empty();
    auto lines = SplitLines(Source);
    const auto section = FindSection(lines, header);
    const auto entry = FindEntry(section, Feldname);
    if (section.empty()) {
        if (!blank || Source.empty()) lines.insert(lines.end(), {header, newEntry});
    } else if (entry == section.end()) {
        if (!blank) lines.insert(section.begin() + 1, newEntry);
    } else if (blank) {
        lines.erase(entry);
    } else if (GetRValue(Trim(*entry), u'=') != Value) {
        *entry = newEntry;
    }
    return JoinLines(lines);
}

void TOrnStrUtils::LoadSection(const TStringList& Source, TStringList& Dest, TView Section, TView KLammer) {
    if (Section.empty()) {
        Dest = Source;
        return;
    }
    const auto entries = FindSection(Source, SectionHeader(Section, KLammer)).next();
    Dest = TStringList(entries.begin(), entries.end());
    DeleteEmptyLines(Dest);
}

void TOrnStrUtils::EraseSection(TStringList& T, TView Section) {
    const auto section = FindSection(
        T, Section, u'[', [](TView line) { return line; }, [](TView a, TView b) { return SameText(a, b); });
    T.erase(section.begin(), section.end());
}

void TOrnStrUtils::DelStringValueEx(TStringList& T, TView Section, TView Klammer) {
    const TText header = SectionHeader(Section, Klammer);
    const auto section = FindSection(T, header, header.front(), TrimRight);
    // A header on the very last line is left alone.
    if (T.end() - section.begin() > 1) T.erase(section.begin(), section.end());
}

}  // namespace orn
