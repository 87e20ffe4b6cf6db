#include <algorithm>

#include "core/utils/str_utils.h"

namespace orn {
namespace {

using TText = std::u16string;
using TView = std::u16string_view;

bool IsAsciiAlphanumeric(char16_t c) { return (c >= u'0' && c <= u'9') || (UpCase(c) >= u'A' && UpCase(c) <= u'Z'); }

bool IsWordCharacter(char16_t c) { return c > 0xFF || IsAsciiAlphanumeric(c); }

bool IsOneOf(char16_t c, TView set) { return set.find(c) != set.npos; }

TText Folded(TView text, bool ignoreCase) { return ignoreCase ? UnicodeLowerCase(text) : TText(text); }

bool IsWholeWordAt(TView text, size_t at, size_t length) {
    const size_t end = at + length;
    return (at == 0 || !IsWordCharacter(text[at - 1])) && (end == text.size() || !IsWordCharacter(text[end]));
}

size_t FindAnywhere(TView text, TView part) { return part.empty() ? text.npos : text.find(part); }

size_t FindWholeWord(TView text, TView word) {
    size_t at = FindAnywhere(text, word);
    while (at != text.npos && !IsWholeWordAt(text, at, word.size())) at = text.find(word, at + 1);
    return at;
}

TText Replace(TView text, TView from, TView to, int flags, size_t (*find)(TView, TView)) {
    const TText searched = Folded(text, flags & rfIgnoreCase);
    const TText wanted = Folded(from, flags & rfIgnoreCase);
    TText result;
    size_t done = 0;
    for (size_t at; (at = find(TView(searched).substr(done), wanted)) != text.npos;) {
        result.append(text.substr(done, at)).append(to);
        done += at + from.size();
        if (!(flags & rfReplaceAll)) break;
    }
    return result.append(text.substr(done));
}

using TReplacement = std::pair<TView, TView>;

constexpr TReplacement kMemoMarks[] = {
    {u"\r\n", u"ÿÿ"}, {u"\r", u"\x90"}, {u"\n", u"\x8F"}, {u"'", u"þ"}, {u"\"", u"û"},
};

constexpr TReplacement kUmlauts[] = {
    {u"Ä", u"AE"}, {u"ä", u"ae"}, {u"Ö", u"OE"}, {u"ö", u"oe"}, {u"Ü", u"UE"}, {u"ü", u"ue"}, {u"ß", u"ss"},
};

TText SepaCharacter(char16_t previous, char16_t c, char16_t next) {
    constexpr TView kAccented = u"ÀÁÂÈÉÊÌÍÎÒÓÔÙÚÛàáâèéêìíîòóôùúû";
    if (IsAsciiAlphanumeric(c) || IsOneOf(c, u"\n\r '()+,-./:?")) return {c};
    if (IsOneOf(c, kAccented)) return {u"AEIOUaeiou"[kAccented.find(c) / 3]};
    if (!IsOneOf(c, u"äöüÄÖÜß")) return u" ";

    TText pair = TOrnStrUtils::ReplaceUmlaute({&c, 1});
    if (IsOneOf(c, u"äöü")) return pair;
    const char16_t neighbour = IsOneOf(next, u" \r\nß") ? previous : next;
    if ((neighbour >= u'A' && neighbour <= u'Z') || IsOneOf(neighbour, u"ÄÖÜ \r\n")) return UpperCase(pair);
    return {pair[0], LowCase(pair[1])};
}

TText WithEachReplaced(TView text, TView characters, char16_t replacement) {
    TText result(text);
    std::ranges::replace_if(
        result, [&](char16_t c) { return IsOneOf(c, characters); }, replacement);
    return result;
}

}  // namespace

TText TOrnStrUtils::GetLValue(TView S, char16_t Separator) { return TText(S.substr(0, S.find(Separator))); }

TText TOrnStrUtils::GetRValue(TView S, char16_t Separator) {
    const size_t at = S.find(Separator);
    return at == S.npos ? u"" : TText(S.substr(at + 1));
}

int TOrnStrUtils::CountString(TView Text, TView Str) {
    int count = 0;
    for (size_t at; (at = FindAnywhere(Text, Str)) != Text.npos; Text.remove_prefix(at + 1)) ++count;
    return count;
}

int TOrnStrUtils::CountWords(TView Text) {
    int count = 0;
    for (size_t i = 0; i < Text.size(); ++i)
        count += IsWordCharacter(Text[i]) && (i == 0 || !IsWordCharacter(Text[i - 1]));
    return count;
}

bool TOrnStrUtils::IsWordInText(TView Text, TView Word, int StrSearchOptions) {
    const bool ignoreCase = !(StrSearchOptions & soMatchCase);
    const auto find = StrSearchOptions & soWholeWord ? FindWholeWord : FindAnywhere;
    return (StrSearchOptions & soDown) && find(Folded(Text, ignoreCase), Folded(Word, ignoreCase)) != Text.npos;
}

// EndPos is set for every hit looked at, so after a miss it still tells where the last hit that was no word ended.
bool TOrnStrUtils::IsWordInTextEx(TView Text, TView Word, int& StartPos, int& EndPos, int ReplaceFlags, TOrnCharSet) {
    const bool ignoreCase = ReplaceFlags & rfIgnoreCase;
    const TText text = Folded(Text, ignoreCase);
    const TText word = Folded(Word, ignoreCase);
    StartPos = 0;
    for (size_t at = FindAnywhere(text, word); at != text.npos; at = text.find(word, at + 1)) {
        EndPos = static_cast<int>(at + word.size());
        if (IsWholeWordAt(text, at, word.size())) {
            StartPos = static_cast<int>(at + 1);
            return true;
        }
    }
    return false;
}

TText TOrnStrUtils::WordReplace(TView Text, TView OldWord, TView NewWord, int ReplaceFlags, TOrnCharSet) {
    return Replace(Text, OldWord, NewWord, ReplaceFlags, FindWholeWord);
}

TText TOrnStrUtils::StringReplaceAll(TView Text, TView OldStr, TView NewStr, bool CaseSensitive) {
    const int flags = CaseSensitive ? rfReplaceAll : rfReplaceAll | rfIgnoreCase;
    return TText(Trim(Replace(Trim(Text), OldStr, NewStr, flags, FindAnywhere)));
}

TText TOrnStrUtils::ReplaceUmlaute(TView Text) {
    TText result(Text);
    for (const auto& [umlaut, letters] : kUmlauts) result = ReplaceAll(result, umlaut, letters);
    return result;
}

TText TOrnStrUtils::SepaZeichenUmsetzung(TView Inhalt) {
    const TText padded = u' ' + TText(Inhalt) + u' ';
    TText result;
    for (size_t i = 1; i <= Inhalt.size(); ++i) result += SepaCharacter(padded[i - 1], padded[i], padded[i + 1]);
    return result;
}

TText TOrnStrUtils::MakeCompName(TView AName) { return WithEachReplaced(AName, u"!@#$.:/\\-", u'_'); }

TText TOrnStrUtils::MakeDebugLine(TView AText) {
    return TText(Trim(ReplaceAll(WithEachReplaced(AText.substr(0, 100), u"\r\n\t", u' '), u"  ", u" ")));
}

TText TOrnStrUtils::GetLines(TView AText, int ALineCount, TView ATrenner) {
    // Only the end of the result is trimmed: blanks that open the first line taken stay.
    if (ALineCount < 0) {
        AText = Trim(AText);
        size_t start = AText.size();
        while (start > 0 && (AText.substr(start - 1, 1) != ATrenner || ++ALineCount < 0)) --start;
        return TText(TrimRight(AText.substr(start)));
    }
    if (FindAnywhere(AText, ATrenner) == AText.npos) return TText(TrimRight(AText));
    // Of a separator longer than one character, only its first character goes with the line taken.
    size_t end = 0;
    for (size_t at; ALineCount-- > 0 && (at = AText.find(ATrenner, end)) != AText.npos;) end = at + 1;
    return TText(TrimRight(AText.substr(0, end)));
}

TText TOrnStrUtils::FormatMemoToStr(TView AValue) { return FmtMemoStr(AValue, true); }

TText TOrnStrUtils::FormatStrToMemo(TView AValue) { return FmtMemoStr(AValue, false); }

TText TOrnStrUtils::FmtMemoStr(TView S, bool ToMemo) {
    TText result(S);
    for (const auto& [plain, mark] : kMemoMarks) {
        result = ToMemo ? ReplaceAll(result, plain, mark) : ReplaceAll(result, mark, plain);
    }
    return result;
}

TText TOrnStrUtils::CheckEMailAdr(TView AEmail) {
    TText address = ReplaceAll(AEmail, u".@", u"@");
    std::erase_if(address,
                  [](char16_t c) { return !IsAsciiAlphanumeric(c) && !IsOneOf(c, u"!#$%&'*+-./=?@^_`{|}~ÄÖÜäöü"); });
    const TText domain = GetRValue(address, u'@');
    const bool acceptable =
        !IsOneOf(address[0], u"@.") && domain[0] != u'.' && !IsOneOf(u'@', domain) && !GetRValue(domain, u'.').empty();
    return acceptable ? address : u"";
}

}  // namespace orn
