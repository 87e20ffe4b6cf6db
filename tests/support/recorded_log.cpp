/*
 * Copies a recording module beside the running test program as OrnCodeSite.dll, loads it and talks
 * to it through exports found by name. The constructor sets the version once the module is loaded,
 * Take empties its queue of lines, and the destructor removes the copy.
 */
#include "tests/support/recorded_log.h"

#include <stdexcept>

namespace orn::test {
namespace {

template <class Function>
Function* Find(HMODULE module, const char* name) {
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

TRecordedLog::TRecordedLog(int version) : TRecordedLog(RECORDING_MODULE, version) {}

TRecordedLog::TRecordedLog(const wchar_t* module, int version) {
    wchar_t program[MAX_PATH];
    FPath.assign(program, GetModuleFileNameW(nullptr, program, MAX_PATH));
    // The + 1 keeps the backslash, so only the program's file name is replaced.
    FPath.replace(FPath.rfind(L'\\') + 1, FPath.npos, L"OrnCodeSite.dll");
    if (!CopyFileW(module, FPath.c_str(), FALSE) || !(FModule = LoadLibraryW(FPath.c_str()))) {
        throw std::runtime_error("The logging module does not load: error " + std::to_string(GetLastError()));
    }
    Find<void(int)>(FModule, "SetModuleVersion")(version);
}

TRecordedLog::~TRecordedLog() {
    // Windows does not delete a loaded DLL, so it is unloaded first.
    FreeLibrary(FModule);
    DeleteFileW(FPath.c_str());
}

std::vector<std::string> TRecordedLog::Take() {
    std::vector<std::string> lines;
    const auto takeLine = Find<const char*()>(FModule, "TakeLine");
    while (const char* line = takeLine()) lines.emplace_back(line);
    return lines;
}

int TRecordedLog::References() const { return Find<int()>(FModule, "References")(); }

}  // namespace orn::test
