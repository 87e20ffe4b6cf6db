#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace orn::test {

// For its lifetime a recording OrnCodeSite.dll lies beside the test program. Create it before the library first logs,
// and let it outlive the library.
class TRecordedLog {
public:
    // `version` is what the module answers to GetVersion.
    explicit TRecordedLog(int version = 1);
    // Another module with the recording module's exports, from its full path.
    TRecordedLog(const wchar_t* module, int version);
    TRecordedLog(const TRecordedLog&) = delete;
    ~TRecordedLog();

    // The calls since the last Take, in UTF-8: the operation and its arguments joined by "|", format arguments last.
    //   "EnterChapter|TClass|Method"   "SendMessage|27|Text"   "SendFormat|3|%0:s.%1:d|Text|5"
    //   "SendException|Message|0"      "SendList|27|Intro|-|First|Second"
    std::vector<std::string> Take();

    // How many references to the module's logger are held.
    int References() const;

private:
    std::wstring FPath;
    HMODULE FModule;
};

}  // namespace orn::test
