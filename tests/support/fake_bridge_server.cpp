// Stands in for a bridge server: notes each command line in calls.txt beside itself, and exits with 0.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    wchar_t* slash = path + length;
    while (slash > path && slash[-1] != L'\\') --slash;
    lstrcpyW(slash, L"calls.txt");
    const HANDLE file = CreateFileW(path, FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 2;
    char line[512];
    const int size = WideCharToMultiByte(CP_UTF8, 0, commandLine, -1, line, sizeof line - 2, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(file, line, size > 0 ? size - 1 : 0, &written, nullptr);
    WriteFile(file, "\n", 1, &written, nullptr);
    CloseHandle(file);
    return 0;
}
