#include <errno.h>
#include <iconv.h>
#include <algorithm>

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

}  // namespace

bool SystemDecode(const TSystemCharset& charset, std::string_view bytes, std::u16string& text) {
    TIconv converter("UTF-16LE", charset.iconvName);
    text.clear();
    if (!converter.Valid()) return false;
    bool ok = true;
    std::string out(2 * bytes.size() + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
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
        // An invalid or incomplete sequence: one replacement character for its first byte, then go on.
        ok = false;
        if (out.size() - done < 2) out.resize(out.size() * 2);
        out[done] = '\xFD';
        out[done + 1] = '\xFF';
        done += 2;
        ++in;
        --inLeft;
    }
    // Sets with combining marks hold back their last character until they are told that the text ends.
    if (out.size() - done < 16) out.resize(out.size() + 16);
    char* endPtr = out.data() + done;
    size_t endLeft = out.size() - done;
    iconv(converter.Get(), nullptr, nullptr, &endPtr, &endLeft);
    done = endPtr - out.data();
    text.resize(done / 2);
    for (size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(out[2 * i]) |
                                        static_cast<unsigned char>(out[2 * i + 1]) << 8);
    }
    return ok;
}

bool SystemEncode(const TSystemCharset& charset, std::u16string_view text, std::string& bytes) {
    TIconv converter(charset.iconvName, "UTF-16LE");
    bytes.clear();
    if (!converter.Valid()) return false;
    std::string source(2 * text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        source[2 * i] = static_cast<char>(text[i] & 0xFF);
        source[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    bool ok = true;
    std::string out(source.size() * 2 + 16, '\0');
    char* in = source.data();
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
        // A character the charset lacks: "?" for it, a surrogate pair counting as one character.
        ok = false;
        if (out.size() - done < 8) out.resize(out.size() * 2);
        out[done++] = '?';
        const auto unit =
            static_cast<char16_t>(static_cast<unsigned char>(in[0]) | static_cast<unsigned char>(in[1]) << 8);
        const size_t skip = std::min<size_t>(unit >= 0xD800 && unit <= 0xDBFF && inLeft >= 4 ? 4 : 2, inLeft);
        in += skip;
        inLeft -= skip;
    }
    // The shift back to ASCII of stateful sets.
    if (out.size() - done < 16) out.resize(out.size() + 16);
    char* endPtr = out.data() + done;
    size_t endLeft = out.size() - done;
    iconv(converter.Get(), nullptr, nullptr, &endPtr, &endLeft);
    done = endPtr - out.data();
    out.resize(done);
    bytes = std::move(out);
    return ok;
}

}  // namespace orn
