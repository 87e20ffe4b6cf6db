// A host that loads the library and prints its versions.
#include <windows.h>

#include <wincrypt.h>

#include <cstdio>
#include <string>

#include "ornmail.h"

int main() {
    const HMODULE library = LoadLibraryW(L"ornmail.dll");
    if (!library) return 1;
    const auto getInfo =
        reinterpret_cast<decltype(&GetDLLInfo)>(reinterpret_cast<void*>(GetProcAddress(library, "GetDLLInfo")));
    const int length = getInfo(nullptr, 0);
    if (length < 0) return 1;
    std::string answer(length + 1, '\0');
    getInfo(answer.data(), length);

    std::string json(length, '\0');
    DWORD size = json.size();
    CryptStringToBinaryA(answer.c_str(), 0, CRYPT_STRING_BASE64, reinterpret_cast<BYTE*>(json.data()), &size, nullptr,
                         nullptr);
    std::puts(json.c_str());
    FreeLibrary(library);
}
