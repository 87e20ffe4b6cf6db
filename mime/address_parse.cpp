#include "mime/address.h"

#include <algorithm>

#include "mime/header_text.h"
#include "platform/runtime/text.h"
#include "platform/security/charset.h"

namespace orn {
namespace {

enum class TTokenKind { Atom, Quoted, Comment, Angle, Comma, Semicolon, Colon };

struct TToken {
    TTokenKind kind;
    std::u16string text;
    bool blankBefore;
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Splits an address field into tokens. `malformed` is set for an unclosed quote, comment or angle address. A quote
// or parenthesis that nothing closes is an ordinary character, and an angle address that nothing closes ends at its
// first comma, so that the addresses after it are still found. Once one was left open, the later ones of its kind
// are taken so at once: no later quote could close, and a run of parentheses or angle addresses stays linear.
std::vector<TToken> Tokenize(std::u16string_view s, bool& malformed) {
    std::vector<TToken> tokens;
    TEncodedWordScanner<char16_t> words(s);
    bool blank = false, quoteOpen = false, commentOpen = false, angleOpen = false;
    for (size_t i = 0; i < s.size();) {
        const char16_t c = s[i];
        if (IsBlank(c)) {
            blank = true;
            ++i;
            continue;
        }
        TToken token{TTokenKind::Atom, u"", blank};
        blank = false;
        bool ordinary = false;  // an opener without its closer
        if (c == u'"' && !quoteOpen) {
            token.kind = TTokenKind::Quoted;
            size_t j = i + 1;
            for (; j < s.size() && s[j] != u'"'; ++j) {
                if (s[j] == u'\\' && j + 1 < s.size()) ++j;
                token.text += s[j];
            }
            if (j >= s.size()) {
                malformed = quoteOpen = ordinary = true;
            } else {
                i = j + 1;
            }
        } else if (c == u'(' && !commentOpen) {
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
            if (j >= s.size()) {
                malformed = commentOpen = ordinary = true;
            } else {
                i = j + 1;
            }
        } else if (c == u'<') {
            token.kind = TTokenKind::Angle;
            size_t j = i + 1, comma = s.npos, kept = 0;
            bool quoted = false;
            for (; j < s.size() && (quoted || (s[j] != u'>' && !(angleOpen && s[j] == u','))); ++j) {
                if (s[j] == u'"') quoted = !quoted;
                if (!quoted && s[j] == u',' && comma == s.npos) {
                    comma = j;
                    kept = token.text.size();
                }
                if (!IsBlank(s[j]) || quoted) token.text += s[j];
            }
            if (j < s.size() && s[j] == u'>') {
                i = j + 1;
            } else {
                // Unclosed: the address ends at its first comma, as readers take it.
                malformed = angleOpen = true;
                if (comma != s.npos) token.text.resize(kept);
                i = comma != s.npos ? comma : j;
            }
        } else if (c == u',' || c == u';' || c == u':') {
            token.kind = c == u',' ? TTokenKind::Comma : c == u';' ? TTokenKind::Semicolon : TTokenKind::Colon;
            ++i;
        } else {
            ordinary = true;
        }
        if (ordinary) {
            token.kind = TTokenKind::Atom;
            size_t j = i;
            // An encoded word may hold characters that end atoms elsewhere.
            TEncodedWordKind kind;
            if (c == u'"' || c == u'(') {
                ++j;
            } else if (const size_t end = words.End(i, kind); end != s.npos) {
                j = end;
            }
            // An opener that can no longer open is part of the atom, so that a run of them is one atom.
            const auto ends = [&](char16_t x) {
                return std::u16string_view(u"\"(<,;:").find(x) != std::u16string_view::npos &&
                       !(x == u'"' && quoteOpen) && !(x == u'(' && commentOpen);
            };
            while (j < s.size() && !IsBlank(s[j]) && !ends(s[j])) ++j;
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
    // The words after the angle address, kept as comments, with their place among them: the name of the next address
    // when another angle address follows.
    std::vector<std::pair<size_t, const TToken*>> after;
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

std::u16string RawAddress(std::u16string text, std::u16string_view charset) {
    return IsAscii(text) ? text : DecodeRawHeaderBytes(Narrow(text), charset, nullptr);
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

// The words of an item without angle brackets, cut at the blanks between them. A blank beside a dot or an at sign
// stays inside (`john . doe @ x.de`); any other blank separates `a@x.de b@x.de` into two.
std::vector<std::vector<const TToken*>> BlankSeparated(const std::vector<const TToken*>& words) {
    std::vector<std::vector<const TToken*>> runs;
    for (const TToken* word : words) {
        const TToken* previous = runs.empty() ? nullptr : runs.back().back();
        const bool joined =
            previous &&
            (!word->blankBefore ||
             (previous->kind == TTokenKind::Atom &&
              (previous->text.ends_with(u'.') || previous->text.ends_with(u'@'))) ||
             (word->kind == TTokenKind::Atom && (word->text.starts_with(u'.') || word->text.starts_with(u'@'))));
        if (joined)
            runs.back().push_back(word);
        else
            runs.push_back({word});
    }
    return runs;
}

bool HoldsAt(const std::vector<const TToken*>& words) {
    return std::any_of(words.begin(), words.end(), [](const TToken* t) {
        return t->kind == TTokenKind::Atom && t->text.find(u'@') != std::u16string::npos;
    });
}

// Whether the token is an address spec of its own, an at sign with text on either side (b@x.de).
bool IsAddrSpec(const TToken& token) {
    const size_t at = token.text.find(u'@');
    return token.kind == TTokenKind::Atom && at != std::u16string::npos && at > 0 && at + 1 < token.text.size();
}

// Drops a source route: <@a,@b:x@y> is x@y.
std::u16string AngleAddress(std::u16string_view text) {
    if (!text.empty() && text[0] == u'@') {
        const size_t colon = text.find(u':');
        if (colon != text.npos) text.remove_prefix(colon + 1);
    }
    return std::u16string(text);
}
}  // namespace

TMimeResult TMailAddressList::Parse(std::u16string_view wsSource, std::u16string_view Charset,
                                    bool IgnoreNativeCharset) {
    bool malformed = false;
    const std::vector<TToken> tokens = Tokenize(wsSource, malformed);
    TMailAddressGroup* group = nullptr;
    TItem item;
    std::u16string pendingPhrase;  // a bare phrase before a comma, as in `Doe, John <j@x.de>`
    auto finish = [&] {
        std::vector<std::unique_ptr<TMailAddress>> addresses;
        if (item.angle) {
            auto address = std::make_unique<TMailAddress>();
            address->SetPlainAddress(AngleAddress(item.angle->text));
            std::u16string name = Phrase(item.words, Charset, IgnoreNativeCharset);
            if (!pendingPhrase.empty()) name = name.empty() ? pendingPhrase : pendingPhrase + u", " + name;
            address->SetAlias(std::move(name));
            addresses.push_back(std::move(address));
        } else if (item.HasAt()) {
            // Addresses that only blanks separate are each an address; words before one without an at sign are
            // its name, so that nothing is merged into a wrong address.
            std::vector<const TToken*> name;
            for (const auto& run : BlankSeparated(item.words)) {
                if (!HoldsAt(run)) {
                    name.insert(name.end(), run.begin(), run.end());
                    continue;
                }
                auto address = std::make_unique<TMailAddress>();
                address->SetPlainAddress(AddrSpec(run));
                address->SetAlias(Phrase(name, Charset, IgnoreNativeCharset));
                name.clear();
                addresses.push_back(std::move(address));
            }
        } else if (!item.words.empty()) {
            // No address yet: the words may be the first half of an unquoted name with a comma.
            pendingPhrase = Phrase(item.words, Charset, IgnoreNativeCharset);
            item = {};
            return;
        }
        // An address's raw bytes are read as a name's are.
        for (auto& address : addresses) address->SetPlainAddress(RawAddress(address->Address(), Charset));
        if (!addresses.empty()) {
            std::u16string comments;
            for (const auto& comment : item.comments) {
                if (!comments.empty()) comments += u"\r\n";
                comments += Decode(comment, Charset, IgnoreNativeCharset);
            }
            addresses.front()->SetComments(std::move(comments));
            for (auto& address : addresses) {
                if (group)
                    group->Adopt(std::move(address));
                else
                    Adopt(std::move(address));
            }
            pendingPhrase.clear();
        }
        item = {};
    };
    // Ends the address of an angle address where the next address begins without a comma; the words written after
    // the angle address start the next one.
    auto startNext = [&] {
        std::vector<const TToken*> words;
        for (auto it = item.after.rbegin(); it != item.after.rend(); ++it) {
            item.comments.erase(item.comments.begin() + static_cast<std::ptrdiff_t>(it->first));
            words.insert(words.begin(), it->second);
        }
        finish();
        item.words = std::move(words);
    };
    for (const TToken& token : tokens) {
        switch (token.kind) {
            case TTokenKind::Atom:
            case TTokenKind::Quoted:
                if (item.angle && IsAddrSpec(token)) {
                    // An address spec after an angle address starts the next address too (`A <a@x.de> b@x.de`).
                    startNext();
                    item.words.push_back(&token);
                } else if (item.angle) {
                    // Other text after an angle address starts no new address; keep it as a comment.
                    item.after.emplace_back(item.comments.size(), &token);
                    item.comments.push_back(token.text);
                } else {
                    item.words.push_back(&token);
                }
                break;
            case TTokenKind::Comment:
                item.comments.push_back(token.text);
                break;
            case TTokenKind::Angle:
                // A second angle address starts the next address: programs that join "Name <address>" entries with
                // blanks or line breaks write no comma between them. The words between are its name.
                if (item.angle) startNext();
                item.angle = &token;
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
}  // namespace orn
