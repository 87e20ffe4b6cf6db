#include "mime/header_encoding.h"

#include <algorithm>
#include <vector>

#include "mime/encodings.h"
#include "mime/header_text.h"
#include "platform/runtime/base64.h"
#include "platform/runtime/text.h"
#include "platform/security/charset.h"

namespace orn {
namespace {

constexpr size_t kSoftLimit = 78;
constexpr size_t kHardLimit = 998;
constexpr size_t kWordLimit = 75;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Pieces of text, each a run of blanks followed by a run of other characters.
std::vector<std::u16string_view> SplitTokens(std::u16string_view text) {
    std::vector<std::u16string_view> tokens;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = i;
        while (j < text.size() && IsBlank(text[j])) ++j;
        while (j < text.size() && !IsBlank(text[j])) ++j;
        tokens.push_back(text.substr(i, j - i));
        i = j;
    }
    return tokens;
}

bool NeedsWords(std::u16string_view token) {
    const std::u16string_view word = token.substr(std::min(token.find_first_not_of(u" \t"), token.size()));
    if (!IsAscii(word) || word.find(u"=?") != word.npos || word.size() > kHardLimit - 100) return true;
    for (char16_t c : word) {
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

// A token that holds an encoded word in a charset this system cannot convert: it was read as it stands, and is
// written so, for a reader that can decode it. In a name the token must be the word alone, since the characters
// beside it could end the address; in text it may stand between punctuation, "(word)," and the like.
bool IsKeptWord(std::u16string_view token, THeaderTextKind kind) {
    const std::u16string_view word = token.substr(std::min(token.find_first_not_of(u" \t"), token.size()));
    if (!IsAscii(word) || std::any_of(word.begin(), word.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; }))
        return false;
    TEncodedWordScanner<char16_t> words(word);
    for (size_t at = word.find(u"=?"); at != word.npos; at = word.find(u"=?", at + 1)) {
        if (at > 0 && kind != THeaderTextKind::Text) return false;
        TEncodedWordKind wordKind;
        const size_t end = words.End(at, wordKind);
        if (end == word.npos || (end != word.size() && kind != THeaderTextKind::Text)) continue;
        std::u16string charset;
        std::string text;
        SplitEncodedWord(Narrow(word.substr(at, end - at)), charset, text);
        if (!TCharset(charset.substr(0, charset.find(u'*'))).Convertible()) return true;
    }
    return false;
}

// Appends one piece; folds before it when it starts with a blank and the line would grow too long.
void AppendToken(std::string& result, std::string_view token, bool allowLong) {
    const size_t limit = allowLong ? kHardLimit : kSoftLimit;
    const bool startsBlank = !token.empty() && (token[0] == ' ' || token[0] == '\t');
    const bool onlyBlanks = token.find_first_not_of(" \t") == token.npos;
    // Never where the current line holds nothing but blanks: a break there would make an empty line, which ends
    // the header.
    const size_t lineStart = result.rfind('\n') == result.npos ? 0 : result.rfind('\n') + 1;
    const bool lineHasText = result.find_first_not_of(" \t", lineStart) != result.npos;
    if (startsBlank && !onlyBlanks && HeaderColumn(result) + token.size() > limit && lineHasText &&
        !result.ends_with(':') && !result.ends_with(": ")) {
        result += "\r\n";
    }
    result += token;
}

bool StrictQ(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("!*+-/").find(static_cast<char>(c)) != std::string_view::npos;
}

bool TextQ(unsigned char c) {
    return (c >= 0x21 && c <= 0x3C) || c == 0x3E || (c >= 0x40 && c <= 0x5E) || (c >= 0x60 && c <= 0x7E);
}

std::string QForm(std::string_view bytes, THeaderTextKind kind) {
    std::string q;
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (kind == THeaderTextKind::Text ? TextQ(c) : StrictQ(c)) {
            q += ch;
        } else {
            q += '=';
            q += ByteToHex(c);
        }
    }
    return q;
}

size_t QLength(std::string_view bytes, THeaderTextKind kind) {
    size_t n = 0;
    for (char ch : bytes) n += (kind == THeaderTextKind::Text ? TextQ(ch) : StrictQ(ch)) ? 1 : 3;
    return n;
}

struct TWordWriter {
    std::string charsetName;
    const TCharset* charset;
    bool allowQ, allowB;
    THeaderTextKind kind;

    size_t Overhead() const { return charsetName.size() + 7; }
    size_t Length(std::string_view bytes, bool* useB = nullptr) const {
        const size_t b = (bytes.size() + 2) / 3 * 4, q = QLength(bytes, kind);
        const bool takeB = allowB && (!allowQ || q > b);
        if (useB) *useB = takeB;
        return takeB ? b : q;
    }
    std::string Word(std::string_view bytes) const {
        bool useB;
        Length(bytes, &useB);
        return "=?" + charsetName + (useB ? "?B?" + Base64Encode(bytes) : "?Q?" + QForm(bytes, kind)) + "?=";
    }
};

// Encoded words for the text, each within the word limit; the first also within `firstBudget` when that is enough.
// A word that must end is cut after its last blank when it holds one, so that the blank ends a word: readers that
// wrongly keep a blank between adjacent words of a name then only double a blank, and do not split a word.
std::vector<std::string> EncodeWords(std::u16string_view text, const TWordWriter& writer, size_t firstBudget) {
    std::vector<std::string> words;
    // The characters of the current word, each as its bytes in the charset.
    std::vector<std::string> current;
    std::string bytes;
    size_t lastBlank = 0;  // characters up to and with the last blank of the current word; 0 for none
    size_t budget = firstBudget >= writer.Overhead() + 12 ? std::min(firstBudget, kWordLimit) : kWordLimit;
    auto joined = [](auto begin, auto end) {
        std::string all;
        for (auto it = begin; it != end; ++it) all += *it;
        return all;
    };
    for (size_t i = 0; i < text.size();) {
        // A surrogate pair is one character and never split between words.
        const size_t n = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() ? 2 : 1;
        std::string character;
        writer.charset->Encode(text.substr(i, n), character);
        const bool blank = IsBlank(text[i]);
        i += n;
        if (!current.empty() && writer.Overhead() + writer.Length(bytes + character) > budget && budget < kWordLimit &&
            !(lastBlank > 0 && lastBlank < current.size())) {
            // The first word would end inside a word of the text: it starts on a line of its own instead.
            budget = kWordLimit;
        }
        if (!current.empty() && writer.Overhead() + writer.Length(bytes + character) > budget) {
            const size_t cut = lastBlank > 0 && lastBlank < current.size() ? lastBlank : current.size();
            words.push_back(writer.Word(joined(current.begin(), current.begin() + cut)));
            current.erase(current.begin(), current.begin() + cut);
            bytes = joined(current.begin(), current.end());
            lastBlank = 0;
            budget = kWordLimit;
            if (!current.empty() && writer.Overhead() + writer.Length(bytes + character) > budget) {
                words.push_back(writer.Word(bytes));
                current.clear();
                bytes.clear();
            }
        }
        bytes += character;
        current.push_back(std::move(character));
        if (blank) lastBlank = current.size();
    }
    if (!current.empty()) words.push_back(writer.Word(bytes));
    return words;
}

std::u16string Sanitized(std::u16string_view source) {
    std::u16string text(source);
    for (char16_t& c : text) {
        if (c == u'\r' || c == u'\n' || c == 0) c = u' ';
    }
    return text;
}

}  // namespace

size_t HeaderColumn(std::string_view Result) {
    const size_t lf = Result.rfind('\n');
    return lf == Result.npos ? Result.size() : Result.size() - lf - 1;
}

void AppendFolded(std::string& Result, std::string_view Text, bool AllowLongHeaderLines) {
    size_t i = 0;
    while (i < Text.size()) {
        size_t j = i;
        while (j < Text.size() && (Text[j] == ' ' || Text[j] == '\t')) ++j;
        while (j < Text.size() && Text[j] != ' ' && Text[j] != '\t') ++j;
        AppendToken(Result, Text.substr(i, j - i), AllowLongHeaderLines);
        i = j;
    }
}

namespace {

// Whether the first or the last word of a text beside kept words goes into encoded words.
bool EdgeEncoded(std::u16string_view text, bool front, THeaderTextKind kind) {
    std::vector<std::u16string_view> tokens = SplitTokens(text);
    std::erase_if(tokens, [](std::u16string_view token) { return token.find_first_not_of(u" \t") == token.npos; });
    if (tokens.empty()) return false;
    // A name's plain words are quoted, and beside encoded ones encoded as well.
    if (kind != THeaderTextKind::Text) return !IsAscii(text) || text.find(u"=?") != text.npos;
    return NeedsWords(front ? tokens.front() : tokens.back());
}

// As EncodeHeaderValue. Where the text borders a kept word and is encoded there, its blanks on that side go inside
// the encoded words, since readers drop the blanks between two encoded words; one blank still stands between them.
bool EncodeValue(std::u16string_view Source, std::string& Result, std::u16string_view Charset,
                 bool AllowLongHeaderLines, THeaderEncoding Encoding, THeaderTextKind Kind, bool BlanksInFront,
                 bool BlanksInBack) {
    if (Source.empty()) return false;
    const std::u16string text = Sanitized(Source);
    const TCharset headerCharset(Charset);
    if (Encoding == he8bit) {
        std::string bytes;
        if (headerCharset.Encode(text, bytes)) {
            AppendFolded(Result, bytes, AllowLongHeaderLines);
            return false;
        }
        // Text the charset cannot hold goes into words rather than losing characters.
        Encoding = heAutoDetect;
    }
    const std::vector<std::u16string_view> tokens = SplitTokens(text);
    const auto kept = [Kind](std::u16string_view token) { return IsKeptWord(token, Kind); };
    if (Kind != THeaderTextKind::Param && std::any_of(tokens.begin(), tokens.end(), kept)) {
        // Kept words go out as they stand; the text between them as it would without them, a name's plain words
        // quoted where they need it.
        bool failed = false;
        size_t runStart = 0;
        for (size_t i = 0; i <= tokens.size(); ++i) {
            if (i < tokens.size() && !kept(tokens[i])) continue;
            const size_t runEnd = i < tokens.size() ? tokens[i].data() - text.data() : text.size();
            std::u16string run = text.substr(runStart, runEnd - runStart);
            const size_t lead = std::min(run.find_first_not_of(u" \t"), run.size());
            const bool front = runStart > 0 && EdgeEncoded(run, true, Kind);
            const size_t keptLead = i < tokens.size() ? tokens[i].find_first_not_of(u" \t") : 0;
            const bool back = keptLead > 0 && EdgeEncoded(run, false, Kind);
            if (back) run += tokens[i].substr(0, keptLead);
            if (Kind != THeaderTextKind::Text && lead < run.size() && IsAscii(run) && run.find(u"=?") == run.npos) {
                std::u16string phrase(Trim(std::u16string_view(run).substr(lead)));
                QuoteIfNeeded(phrase);
                AppendFolded(Result, Narrow(run.substr(0, lead) + phrase), AllowLongHeaderLines);
            } else if (!run.empty()) {
                failed = EncodeValue(run, Result, Charset, AllowLongHeaderLines, Encoding, Kind, front, back) || failed;
            }
            if (i == tokens.size()) break;
            AppendToken(Result, Narrow(back ? u" " + std::u16string(tokens[i].substr(keptLead)) : tokens[i]),
                        AllowLongHeaderLines);
            runStart = runEnd + tokens[i].size();
        }
        return failed;
    }
    size_t first = tokens.size(), last = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (NeedsWords(tokens[i])) {
            first = std::min(first, i);
            last = i;
        }
    }
    if (first == tokens.size()) {
        for (const auto& token : tokens) AppendToken(Result, Narrow(token), AllowLongHeaderLines);
        return false;
    }
    // In a name, plain words beside encoded ones could hold specials that end the address; all of it is encoded.
    if (Kind != THeaderTextKind::Text) {
        first = 0;
        last = tokens.size() - 1;
    }
    for (size_t i = 0; i < first; ++i) AppendToken(Result, Narrow(tokens[i]), AllowLongHeaderLines);

    // The span from the first word that needs encoding to the last one goes into encoded words.
    const size_t lead = tokens[first].find_first_not_of(u" \t");
    const bool blanksInside = BlanksInFront && first == 0 && lead > 0;
    const size_t spanStart = blanksInside ? 0 : tokens[first].data() - text.data() + lead;
    if (BlanksInBack) last = tokens.size() - 1;
    const size_t spanEnd = tokens[last].data() - text.data() + tokens[last].size();
    const std::u16string_view span = std::u16string_view(text).substr(spanStart, spanEnd - spanStart);
    std::string probe;
    const bool fits = headerCharset.Known() && headerCharset.AsciiCompatible() && headerCharset.Encode(span, probe);
    static const TCharset utf8(u"utf-8");
    TWordWriter writer{fits ? Narrow(headerCharset.Name()) : std::string("utf-8"), fits ? &headerCharset : &utf8,
                       Encoding != heBase64, Encoding != heQuotedPrintable, Kind};
    if (fits && !SameText(Charset, headerCharset.Name()) && IsAscii(Charset) && !Charset.empty()) {
        writer.charsetName = Narrow(Charset);
    }
    const std::string leading = blanksInside ? " " : Narrow(tokens[first].substr(0, lead));
    const size_t column = HeaderColumn(Result) + leading.size();
    const size_t firstBudget = AllowLongHeaderLines ? kWordLimit : (kSoftLimit > column ? kSoftLimit - column : 0);
    const std::vector<std::string> words = EncodeWords(span, writer, firstBudget);
    if (Kind == THeaderTextKind::Param) {
        // Inside a quoted string the blanks between the words are kept, and readers drop them.
        std::string quoted = leading + "\"";
        for (size_t i = 0; i < words.size(); ++i) quoted += (i ? " " : "") + words[i];
        AppendFolded(Result, quoted + "\"", AllowLongHeaderLines);
    } else {
        for (size_t i = 0; i < words.size(); ++i)
            AppendToken(Result, (i ? " " : leading) + words[i], AllowLongHeaderLines);
    }
    for (size_t i = last + 1; i < tokens.size(); ++i) AppendToken(Result, Narrow(tokens[i]), AllowLongHeaderLines);
    return false;
}

}  // namespace

bool EncodeHeaderValue(std::u16string_view Source, std::string& Result, std::u16string_view Charset,
                       bool AllowLongHeaderLines, THeaderEncoding Encoding, THeaderTextKind Kind) {
    return EncodeValue(Source, Result, Charset, AllowLongHeaderLines, Encoding, Kind, false, false);
}

bool EncodeHeaderValue(TWideStringMIMEStream& Source, std::string& Result, std::u16string_view Charset,
                       bool AllowLongHeaderLines, THeaderEncoding Encoding) {
    const std::u16string text = Source.WideData().substr(Source.Position() / 2);
    Source.Seek(0, soEnd);
    return EncodeHeaderValue(text, Result, Charset, AllowLongHeaderLines, Encoding);
}

bool EncodeHeaderWords(std::string& Result, TWideStringMIMEStream& Source, std::u16string_view Charset,
                       THeaderEncoding Encoding, bool AllowLongHeaderLines) {
    return EncodeHeaderValue(Source, Result, Charset, AllowLongHeaderLines,
                             Encoding == he8bit ? heAutoDetect : Encoding);
}

bool FoldHeader8Bit(std::string& Result, TWideStringMIMEStream& Source, std::u16string_view Charset,
                    bool AllowLongHeaderLines) {
    return EncodeHeaderValue(Source, Result, Charset, AllowLongHeaderLines, he8bit);
}

}  // namespace orn
