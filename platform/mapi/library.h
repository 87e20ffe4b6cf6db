// A mail client's MAPI library, loaded at run time by its full path. Windows only.
#pragma once

#include <memory>
#include <string>

#include "platform/mapi/installation.h"
#include "platform/mapi/mapi_api.h"
#include "platform/runtime/system.h"

namespace orn::mapi {

class TMapiLibrary {
public:
    // Throws EMapiError saying why when the client has no library that this process can load: none registered, one
    // of the other bitness, or a file that does not load. An empty client name is the default client.
    static std::shared_ptr<TMapiLibrary> LoadExtended(std::u16string_view client);
    static std::shared_ptr<TMapiLibrary> LoadSimple(std::u16string_view client);

    const std::u16string& Path() const { return FPath; }
    bool SystemDispatcher() const { return FSystemDispatcher; }

    // Looks the decorated name up first, then the plain one; null when the library has neither. Simple MAPI's names
    // are published undecorated, but a client built without removing the decoration has only that form.
    template <class Function>
    Function Find(const char* decorated, const char* plain) const {
        if (decorated) {
            if (auto function = FLibrary.Find<Function>(decorated)) return function;
        }
        return FLibrary.Find<Function>(plain);
    }

    // The same, throwing when the export is missing.
    template <class Function>
    Function Need(const char* decorated, const char* plain) const {
        auto function = Find<Function>(decorated, plain);
        if (!function) MissingExport(plain);
        return function;
    }

    MAPIAllocateBufferFunc AllocateBuffer() const { return FAllocateBuffer; }
    MAPIAllocateMoreFunc AllocateMore() const { return FAllocateMore; }
    MAPIFreeBufferFunc FreeBuffer() const { return FFreeBuffer; }

    TMapiLibrary(std::u16string path, bool systemDispatcher, TLibrary library);

private:
    static std::shared_ptr<TMapiLibrary> Load(std::u16string_view client, const TClientLibrary& found, bool extended);
    [[noreturn]] void MissingExport(const char* name) const;

    std::u16string FPath;
    bool FSystemDispatcher;
    TLibrary FLibrary;
    MAPIAllocateBufferFunc FAllocateBuffer = nullptr;
    MAPIAllocateMoreFunc FAllocateMore = nullptr;
    MAPIFreeBufferFunc FFreeBuffer = nullptr;
};

}  // namespace orn::mapi
