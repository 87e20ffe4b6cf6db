#include "mime/header.h"

#include <algorithm>
#include <unordered_map>

#include "mime/header_text.h"
#include "mime/part_handler.h"
#include "platform/runtime/text.h"

namespace orn {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The number n of a section name "base*n" or "base*n*" as IntToStr writes it, or -1.
int SectionNumber(std::u16string_view name) {
    const size_t star = name.find(u'*');
    if (star == name.npos) return -1;
    std::u16string_view digits = name.substr(star + 1);
    if (digits.ends_with(u'*')) digits.remove_suffix(1);
    if (digits.empty() || digits.size() > 9 || (digits[0] == u'0' && digits.size() > 1)) return -1;
    int number = 0;
    for (const char16_t c : digits) {
        if (c < u'0' || c > u'9') return -1;
        number = number * 10 + (c - u'0');
    }
    return number;
}

// Percent escapes to bytes; a malformed escape is kept as it stands.
std::string PercentDecode(std::u16string_view text) {
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
            HexDigitValue(text[i + 2]) >= 0) {
            bytes += static_cast<char>(HexDigitValue(text[i + 1]) << 4 | HexDigitValue(text[i + 2]));
            i += 2;
        } else {
            bytes += static_cast<char>(text[i]);
        }
    }
    return bytes;
}

// A value with its comments left out, trimmed: `7bit (old)` is 7bit.
std::u16string WithoutComments(std::u16string_view text, std::u16string* comments) {
    std::u16string value;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'"') quoted = !quoted;
        if (!quoted && text[i] == u'(') {
            int depth = 1;
            size_t j = i + 1;
            std::u16string comment;
            for (; j < text.size() && depth; ++j) {
                if (text[j] == u'(') ++depth;
                if (text[j] == u')' && --depth == 0) break;
                comment += text[j];
            }
            if (comments) *comments += comment;
            i = j;
            continue;
        }
        value += text[i];
    }
    return std::u16string(Trim(value));
}

// A parameter value: a quoted string (unquoted), or a token up to a comment that follows a blank.
std::u16string ParamValue(std::u16string_view text) {
    text = TrimLeft(text);
    if (!text.empty() && text[0] == u'"') {
        std::u16string value;
        size_t i = 1;
        for (; i < text.size() && text[i] != u'"'; ++i) {
            if (text[i] == u'\\' && i + 1 < text.size()) ++i;
            value += text[i];
        }
        return value;
    }
    size_t end = text.size();
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == u'(' && (text[i - 1] == u' ' || text[i - 1] == u'\t')) {
            end = i;
            break;
        }
    }
    return std::u16string(Trim(text.substr(0, end)));
}

bool IsTransferEncodingField(std::u16string_view name) { return SameTextWide(name, u"Content-Transfer-Encoding"); }

bool IsQuotedItemField(std::u16string_view name) {
    for (std::u16string_view field : {u"Content-ID", u"Content-Description", u"Content-Location", u"Content-Base",
                                      u"Content-Language", u"Message-ID", u"Resent-Message-ID", u"MIME-Version"}) {
        if (SameTextWide(name, field)) return true;
    }
    return false;
}
}  // namespace

TMimeResult TMimeHeaderField::ParseField(std::string_view Source, size_t& Offset, std::u16string_view, bool) {
    Clear();
    // Lines end in CR LF, or in LF or CR alone, as readers take them. Unfolding removes only the line breaks, so the
    // blanks of the value stay. The last line counts also without a line end.
    if (Offset >= Source.size()) return 0;
    auto lineEnd = [&](size_t from, size_t& next) {
        const size_t end = std::min(FindLineBreak(Source, from), Source.size());
        next = end + (Source.substr(end, 2) == "\r\n" ? 2 : 1);
        return end;
    };
    std::string raw, folded;
    // The lines as they came can be written back while each fits into 998 bytes and none is only blanks.
    bool keepFolding = true;
    size_t position = Offset;
    while (true) {
        size_t next = 0;
        const size_t end = lineEnd(position, next);
        const std::string_view line = Source.substr(position, end - position);
        raw += line;
        if (!folded.empty()) folded += "\r\n";
        folded += line;
        keepFolding = keepFolding && line.size() <= 998 && line.find_first_not_of(" \t") != line.npos;
        position = next;
        if (position >= Source.size() || !IsBlank(Source[position])) break;
    }
    Offset = std::min(position, Source.size());
    while (!raw.empty() && IsBlank(raw.back())) raw.pop_back();
    while (!folded.empty() && IsBlank(folded.back())) folded.pop_back();
    const size_t colon = raw.find(':');
    if (colon == raw.npos) return 0;
    std::string_view name = raw;
    name = name.substr(0, colon);
    while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
    if (!IsFieldName(name)) return 0;
    fParsing = true;
    fName = Widen(name);
    std::string_view body = std::string_view(raw).substr(colon + 1);
    if (!body.empty() && IsBlank(body[0])) body.remove_prefix(1);
    fBody = body;
    if (keepFolding) fFolded = std::move(folded);
    const std::u16string text = Widen(body);
    if (IsParameterField(fName)) {
        // The value, then parameters separated by ";" outside quoted strings.
        std::vector<std::u16string_view> pieces;
        bool quoted = false;
        int depth = 0;
        size_t start = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const char16_t c = text[i];
            if (c == u'\\' && quoted) {
                ++i;
            } else if (c == u'"' && depth == 0) {
                quoted = !quoted;
            } else if (!quoted && c == u'(') {
                ++depth;
            } else if (!quoted && c == u')' && depth > 0) {
                --depth;
            } else if (!quoted && depth == 0 && c == u';') {
                pieces.push_back(std::u16string_view(text).substr(start, i - start));
                start = i + 1;
            }
        }
        pieces.push_back(std::u16string_view(text).substr(start));
        fValue = WithoutComments(pieces[0], &fComments);
        for (size_t i = 1; i < pieces.size(); ++i) {
            const size_t equals = pieces[i].find(u'=');
            if (equals == pieces[i].npos) {
                // A piece without "=" belongs to what came before it.
                const std::u16string_view rest = Trim(pieces[i]);
                if (rest.empty()) continue;
                std::u16string& target = fParams.empty() ? fValue : fParams.back().Value;
                target += u"; ";
                target += rest;
                continue;
            }
            fParams.push_back(
                {std::u16string(Trim(pieces[i].substr(0, equals))), ParamValue(pieces[i].substr(equals + 1))});
        }
    } else if (IsTransferEncodingField(fName)) {
        fValue = WithoutComments(text, &fComments);
    } else {
        fValue = Trim(text);
        // The value of a field that holds one item, quoted as a whole, is that item: `Content-ID: "<id1>"` is <id1>.
        // Free text keeps its quotes.
        if (IsQuotedItemField(fName)) UnquoteString(fValue);
    }
    fParsing = false;
    return 0;
}

void TMimeHeaderField::Decode(std::u16string_view Charset, bool IgnoreNativeCharset, bool CombineParameters) {
    fParsing = true;
    int32_t error = 0;
    std::u16string text;
    DecodeHeaderText(fValue, Charset, IgnoreNativeCharset, text, error);
    fValue = std::move(text);
    if (!fComments.empty()) {
        DecodeHeaderText(fComments, Charset, IgnoreNativeCharset, text, error);
        fComments = std::move(text);
    }
    if (CombineParameters) {
        CombineRfc2231(Charset, IgnoreNativeCharset);
    } else {
        for (TFieldParam& param : fParams) {
            DecodeHeaderText(param.Value, Charset, IgnoreNativeCharset, text, error);
            param.Value = std::move(text);
        }
    }
    fParsing = false;
}

void TMimeHeaderField::CombineRfc2231(std::u16string_view Charset, bool IgnoreNativeCharset) {
    const std::u16string fallback = Charset.empty() ? u"iso-8859-1" : std::u16string(Charset);
    std::vector<TFieldParam> combined, appended;
    std::vector<bool> used(fParams.size(), false);
    // The sections by number, in their order: a long run of them is combined without a search through all.
    std::unordered_map<int, std::vector<size_t>> sections;
    for (size_t j = 0; j < fParams.size(); ++j) {
        if (const int number = SectionNumber(fParams[j].Name); number >= 0) sections[number].push_back(j);
    }
    int32_t error = 0;
    for (size_t i = 0; i < fParams.size(); ++i) {
        if (used[i]) continue;
        const std::u16string& name = fParams[i].Name;
        const size_t star = name.find(u'*');
        std::u16string text;
        if (star == name.npos) {
            DecodeHeaderText(fParams[i].Value, Charset, IgnoreNativeCharset, text, error);
            combined.push_back({name, text});
            continue;
        }
        const std::u16string base = name.substr(0, star);
        std::u16string charset, raw;
        std::string bytes;
        bool extended = false;
        if (star == name.size() - 1) {
            raw = fParams[i].Value;
            const std::vector<std::u16string_view> pieces = Split(fParams[i].Value, u"'");
            if (pieces.size() == 3) {
                charset = pieces[0];
                bytes = PercentDecode(pieces[2]);
            } else {
                bytes = PercentDecode(fParams[i].Value);
            }
            extended = true;
            used[i] = true;
        } else {
            // Sections base*0, base*1, ... in any order; those ending in "*" are percent-encoded.
            for (int n = 0;; ++n) {
                size_t found = fParams.size();
                if (const auto section = sections.find(n); section != sections.end()) {
                    for (const size_t j : section->second) {
                        const std::u16string_view other = fParams[j].Name;
                        if (!used[j] && SameTextWide(other.substr(0, other.find(u'*')), base)) {
                            found = j;
                            break;
                        }
                    }
                }
                if (found == fParams.size()) break;
                used[found] = true;
                const std::u16string& value = fParams[found].Value;
                raw += value;
                if (fParams[found].Name.ends_with(u'*')) {
                    extended = true;
                    const std::vector<std::u16string_view> pieces = Split(value, u"'");
                    if (n == 0 && pieces.size() == 3) {
                        charset = pieces[0];
                        bytes += PercentDecode(pieces[2]);
                    } else {
                        bytes += PercentDecode(value);
                    }
                } else {
                    bytes += Narrow(value);
                }
            }
            if (!used[i]) {
                // A section without its first one stays as it is.
                combined.push_back(fParams[i]);
                continue;
            }
        }
        if (extended && !IgnoreNativeCharset && !charset.empty() && !TCharset(charset).Convertible()) {
            // A charset the system cannot convert: the value stays as it stands, as an encoded word would.
            text = raw;
        } else if (extended) {
            ConvertHeaderText(Widen(bytes), IgnoreNativeCharset || charset.empty() ? fallback : charset, error, text);
        } else {
            DecodeHeaderText(Widen(bytes), Charset, IgnoreNativeCharset, text, error);
        }
        // A combined parameter comes after the others, in the order of its first section.
        appended.push_back({base, text});
    }
    combined.insert(combined.end(), appended.begin(), appended.end());
    fParams = std::move(combined);
}

}  // namespace orn
