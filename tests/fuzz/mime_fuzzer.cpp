// MIME parse and re-assembly by the engine: a text is parsed, written again, and the written text parsed once more.
// Whatever the input, nothing crashes, the output stays within a multiple of the input, and a text that the engine
// wrote without complaint parses again to the same part tree and writes again without complaint.
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "mime/message.h"
#include "platform/runtime/text.h"

namespace orn::fuzz {
namespace {

constexpr TMimeParsingOptions kOptions = mpoStoreStream | mpoLoadData | mpoCalcDataSize | mpoRaiseError;

// The largest output that a text of `size` bytes may give: Base64 and quoted-printable grow a body by a small factor,
// and the engine adds header fields and closing delimiters of its own.
constexpr size_t OutputLimit(size_t size) { return 8 * size + 65536; }

struct TRound {
    std::unique_ptr<TMimeMessage> Message = std::make_unique<TMimeMessage>(true, u"");
    TMimeResult Parsed = 8;
    TMimeResult Assembled = 8;
    std::string Written;
};

// Ordinary failures are results; anything else (a standard library error, a lack of memory) is a finding.
TRound Round(std::string text) {
    TRound round;
    try {
        // The source is gone before the message is written: writing must not need it.
        TAnsiStringMIMEStream source(std::move(text));
        round.Parsed = round.Message->ParseMessage(&source, u"", u"", kOptions);
    } catch (const Exception&) {
        return round;
    }
    try {
        TAnsiStringMIMEStream out;
        round.Assembled = round.Message->AssembleMessage(&out, false);
        round.Written = out.AnsiData();
    } catch (const Exception&) {
    }
    return round;
}

// A type as RFC 2045 has it, "token/token". Other labels are written as the header rules say (a NUL becomes a blank,
// for one) and may come back otherwise.
bool IsPlainType(std::u16string_view type) {
    constexpr std::u16string_view kSpecials = u"()<>@,;:\\\"/[]?=";
    const size_t slash = type.find(u'/');
    if (slash == 0 || slash == type.npos || slash + 1 == type.size()) return false;
    for (size_t i = 0; i < type.size(); ++i) {
        const char16_t c = type[i];
        if (i != slash && (c <= 0x20 || c >= 0x7F || kSpecials.find(c) != kSpecials.npos)) return false;
    }
    return true;
}

// A part without a type is read as plain text.
std::u16string Type(TMimePart* part) {
    const std::u16string type = LowerCase(part->ContentType() + u'/' + part->ContentSubtype());
    return type == u"/" ? u"text/plain" : type;
}

// Whether every part has a plain type or none. A part of another type may come back as another kind of part, and
// may then take the delimiters of its neighbours.
bool PlainTypes(TMimePart* part) {
    const std::u16string type = Type(part);
    if (!IsPlainType(type)) return false;
    for (int32_t i = 0; i < part->PartsCount(); ++i) {
        if (!PlainTypes(part->GetPart(i))) return false;
    }
    return true;
}

// The same tree: the same types, and as many parts everywhere.
bool SameShape(TMimePart* first, TMimePart* second) {
    if (Type(first) != Type(second)) return false;
    if (first->PartsCount() != second->PartsCount()) return false;
    for (int32_t i = 0; i < first->PartsCount(); ++i) {
        if (!SameShape(first->GetPart(i), second->GetPart(i))) return false;
    }
    return true;
}

// The tree for the report of a finding: each part's type with its children in brackets.
std::string Shape(TMimePart* part) {
    std::string shape = Narrow(Type(part));
    if (part->PartsCount() == 0) return shape;
    shape += " [";
    for (int32_t i = 0; i < part->PartsCount(); ++i) shape += (i ? ", " : "") + Shape(part->GetPart(i));
    return shape + "]";
}

}  // namespace
}  // namespace orn::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orn;
    using namespace orn::fuzz;
    const TRound first = Round(std::string(Bytes(data, size)));
    if (first.Parsed != 0) return 0;
    Expect(first.Written.size() <= OutputLimit(size), "the written text stays within a multiple of the input");
    if (first.Assembled != 0) return 0;

    const TRound second = Round(first.Written);
    Expect(second.Parsed == 0, "a text that the engine wrote parses again");
    if (PlainTypes(first.Message->MainPart()) && !SameShape(first.Message->MainPart(), second.Message->MainPart())) {
        std::fprintf(stderr, "read: %s\nread again: %s\nwritten:\n%s\n", Shape(first.Message->MainPart()).c_str(),
                     Shape(second.Message->MainPart()).c_str(), first.Written.c_str());
        Expect(false, "the part tree survives writing");
    }
    Expect(second.Assembled == 0, "a text that the engine wrote can be written again");
    return 0;
}
