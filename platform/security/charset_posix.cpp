#include <errno.h>
#include <iconv.h>
#include <algorithm>

#include "platform/runtime/text.h"
#include "platform/security/charset.h"

namespace orn {
namespace {

// One conversion descriptor per call: converters are cheap to open and this keeps the layer free of shared state.
class TIconv {
public:
    TIconv(const char* to, const char* from) : FHandle(iconv_open(to, from)) {}
    TIconv(const TIconv&) = delete;
    ~TIconv() {
        if (Valid()) iconv_close(FHandle);
    }
    bool Valid() const { return FHandle != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return FHandle; }

private:
    iconv_t FHandle;
};

// Converts `source` as a whole, growing the output as needed. At a sequence it cannot convert, `skip` writes a
// stand-in at out[done...] (with at least 8 free bytes) and moves past the sequence, and the answer becomes false. At
// the end the converter is told that the text ends: sets with combining marks hand out their last character then,
// and stateful sets shift back to ASCII.
template <typename TSkip>
bool Convert(const TIconv& converter, std::string_view source, std::string& out, TSkip skip) {
    bool ok = true;
    out.assign(2 * source.size() + 16, '\0');
    char* in = const_cast<char*>(source.data());
    size_t inLeft = source.size();
    size_t done = 0;
    while (inLeft > 0) {
        char* outPtr = out.data() + done;
        size_t outLeft = out.size() - done;
        const size_t result = iconv(converter.Get(), &in, &inLeft, &outPtr, &outLeft);
        done = outPtr - out.data();
        if (result != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        ok = false;
        if (out.size() - done < 8) out.resize(out.size() * 2);
        skip(in, inLeft, out, done);
    }
    if (out.size() - done < 16) out.resize(out.size() + 16);
    char* endPtr = out.data() + done;
    size_t endLeft = out.size() - done;
    iconv(converter.Get(), nullptr, nullptr, &endPtr, &endLeft);
    out.resize(endPtr - out.data());
    return ok;
}

}  // namespace

// As AnsiEncode of the native build.
unsigned SystemAnsiCodePage() { return 1252; }

bool SystemConverts(const TSystemCharset& charset) { return TIconv("UTF-16LE", charset.iconvName).Valid(); }

bool SystemDecode(const TSystemCharset& charset, std::string_view bytes, std::u16string& text) {
    TIconv converter("UTF-16LE", charset.iconvName);
    text.clear();
    if (!converter.Valid()) return false;
    std::string out;
    // An invalid or incomplete sequence: one replacement character for its first byte, then go on.
    const bool ok = Convert(converter, bytes, out, [](char*& in, size_t& inLeft, std::string& out, size_t& done) {
        out[done++] = '\xFD';
        out[done++] = '\xFF';
        ++in;
        --inLeft;
    });
    text = FromUtf16Bytes(out);
    return ok;
}

bool SystemEncode(const TSystemCharset& charset, std::u16string_view text, std::string& bytes) {
    TIconv converter(charset.iconvName, "UTF-16LE");
    bytes.clear();
    if (!converter.Valid()) return false;
    // A character the charset lacks: "?" for it, a surrogate pair counting as one character.
    return Convert(converter, ToUtf16Bytes(text), bytes, [](char*& in, size_t& inLeft, std::string& out, size_t& done) {
        out[done++] = '?';
        const auto unit =
            static_cast<char16_t>(static_cast<unsigned char>(in[0]) | static_cast<unsigned char>(in[1]) << 8);
        const size_t skip = std::min<size_t>(unit >= 0xD800 && unit <= 0xDBFF && inLeft >= 4 ? 4 : 2, inLeft);
        in += skip;
        inLeft -= skip;
    });
}

}  // namespace orn
