/*
 * Answers about time, environment, modules and memory for the native build, taken from the C
 * library, the dynamic loader and /proc. Now reads the UTC clock and leaves the conversion to
 * ToLocalDateTime. Names and paths are encoded as UTF-8 before the system sees them.
 */
#include <dlfcn.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/runtime/exception.h"
#include "platform/runtime/format.h"
#include "platform/runtime/posix.h"
#include "platform/runtime/system.h"
#include "platform/runtime/text.h"

namespace orn {

TDateTime ToLocalDateTime(const timespec& time) {
    tm local;
    // The tm counts years from 1900 and months from 0, hence the additions below; 987,654,321 ns
    // become 987 ms.
    localtime_r(&time.tv_sec, &local);
    return TryEncodeDateTime({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                              local.tm_sec, static_cast<int>(time.tv_nsec / 1'000'000)})
        .value_or(TDateTime{});
}

TDateTime Now() {
    timespec time;
    timespec_get(&time, TIME_UTC);
    return ToLocalDateTime(time);
}

int LocalUtcOffsetMinutes() {
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff is in seconds, positive east of Greenwich, and includes daylight saving: 7200
    // gives 120.
    return static_cast<int>(local.tm_gmtoff / 60);
}

std::u16string DateTimeToStr(TDateTime value) {
    const TDateTimeParts p = DecodeDateTime(value);
    return Format(u"%.2d/%.2d/%.4d %.2d:%.2d:%.2d", {p.Month, p.Day, p.Year, p.Hour, p.Minute, p.Second});
}

TFormatSettings SystemFormatSettings() { return {}; }

std::optional<std::u16string> EnvironmentVariable(const std::u16string& name) {
    const char* value = std::getenv(Utf8Encode(name).c_str());
    // A variable that is set but empty gives an empty text, not nullopt.
    return value ? std::optional(Utf8Decode(value)) : std::nullopt;
}

std::u16string NewGuidText() {
    std::string guid;
    // The kernel makes a new one at each opening, 36 characters in lower case.
    if (!(std::ifstream("/proc/sys/kernel/random/uuid") >> guid)) throw EOSError(u"The system gives no GUID");
    return u'{' + UpperCase(Widen(guid)) + u'}';
}

std::u16string ExecutablePath() { return std::filesystem::read_symlink("/proc/self/exe").u16string(); }

std::u16string FileVersionText(const std::u16string& fileName) { throw EOSError(fileName + u" has no file version"); }

// RTLD_NOW resolves the functions at once, so a library with a missing one fails here and not at a
// later call.
TLibrary::TLibrary(const std::u16string& path) : FHandle(dlopen(Utf8Encode(path).c_str(), RTLD_NOW)) {}

void TLibrary::TUnload::operator()(void* handle) const { dlclose(handle); }

// The test matters: dlsym may take a null handle as a request to search what the process has
// already loaded.
void* TLibrary::Address(const char* name) const { return FHandle ? dlsym(FHandle.get(), name) : nullptr; }

void* AllocateProcessMemory(size_t size) { return operator new(size); }

void FreeProcessMemory(void* memory) { operator delete(memory); }

}  // namespace orn
