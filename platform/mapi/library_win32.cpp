/*
 * Turns a client name into a loaded MAPI library, or into an EMapiError with a German message that
 * says what stood in the way. Both public loaders let the installation code choose a path and then
 * share one routine, which checks that choice from the most general failure to the most specific
 * before it loads anything. The finished object owns the module, and the function pointers it
 * hands out are valid only while that module stays loaded.
 */
#include "platform/mapi/library.h"

#include "platform/mapi/error.h"
#include "platform/runtime/text.h"

namespace orn::mapi {
namespace {

std::u16string ClientLabel(std::u16string_view client) {
    const std::u16string name = client.empty() ? DefaultMailClient() : std::u16string(client);
    return name.empty() ? u"(Standard)" : u"\"" + name + u"\"";
}

std::u16string BitsText(TBitness bitness) { return bitness == TBitness::bit64 ? u"64" : u"32"; }

}  // namespace

TMapiLibrary::TMapiLibrary(std::u16string path, bool systemDispatcher, TLibrary library)
    : FPath(std::move(path)), FSystemDispatcher(systemDispatcher), FLibrary(std::move(library)) {
    // The number after @ is the stdcall count of argument bytes in 32-bit code: two arguments of 4
    // bytes give @8, three give @12. A missing export leaves its pointer null here; Load decides
    // whether that matters.
    FAllocateBuffer = Find<MAPIAllocateBufferFunc>("MAPIAllocateBuffer@8", "MAPIAllocateBuffer");
    FAllocateMore = Find<MAPIAllocateMoreFunc>("MAPIAllocateMore@12", "MAPIAllocateMore");
    FFreeBuffer = Find<MAPIFreeBufferFunc>("MAPIFreeBuffer@4", "MAPIFreeBuffer");
}

std::shared_ptr<TMapiLibrary> TMapiLibrary::Load(std::u16string_view client, const TClientLibrary& found,
                                                 bool extended) {
    const std::u16string kind = extended ? u"Extended-MAPI" : u"Simple-MAPI";
    // Must precede the next test, which an empty path would also meet, but with a message about
    // one particular client.
    if (client.empty() && DefaultMailClient().empty() && found.Path.empty()) {
        throw EMapiError(u"Es ist kein MAPI-Client installiert (kein Eintrag unter HKLM\\Software\\Clients\\Mail).");
    }
    if (found.Path.empty()) {
        throw EMapiError(u"Für den MAPI-Client " + ClientLabel(client) + u" ist keine " + kind +
                         u"-Bibliothek registriert, die sich finden lässt.");
    }
    // The path is known to be non-empty by now, so only a differing bitness can fail this test.
    if (!found.Loadable()) {
        throw EMapiError(u"Der MAPI-Client " + ClientLabel(client) + u" ist eine " + BitsText(found.Bitness) +
                         u"-Bit-Installation (" + found.Path + u"); " + kind + u" lässt sich nur in einen " +
                         u"Prozess gleicher Bitness laden, dieser Prozess ist " + BitsText(kProcessBitness) +
                         u"-bittig.");
    }
    TLibrary library(found.Path);
    if (!library) {
        throw EMapiError(u"Die " + kind + u"-Bibliothek " + found.Path + u" des MAPI-Clients " + ClientLabel(client) +
                             u" konnte nicht geladen werden (Fehlercode " + IntToStr(GetLastError()) + u").",
                         static_cast<int32_t>(GetLastError()));
    }
    auto result = std::make_shared<TMapiLibrary>(found.Path, found.SystemDispatcher, std::move(library));
    // Extended MAPI needs all three memory functions; a Simple MAPI library is accepted without
    // them, so callers there must expect null pointers.
    if (extended && (!result->FAllocateBuffer || !result->FAllocateMore || !result->FFreeBuffer)) {
        result->MissingExport("MAPIAllocateBuffer");
    }
    return result;
}

std::shared_ptr<TMapiLibrary> TMapiLibrary::LoadExtended(std::u16string_view client) {
    return Load(client, ExtendedLibrary(client), true);
}

std::shared_ptr<TMapiLibrary> TMapiLibrary::LoadSimple(std::u16string_view client) {
    return Load(client, SimpleLibrary(client), false);
}

void TMapiLibrary::MissingExport(const char* name) const {
    std::u16string wide;
    // Widening char by char is right for ASCII names only.
    for (const char* c = name; *c; ++c) wide += static_cast<char16_t>(*c);
    throw EMapiError(u"Die MAPI-Bibliothek " + FPath + u" bietet die Funktion " + wide + u" nicht an.");
}

}  // namespace orn::mapi
