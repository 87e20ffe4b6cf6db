#include "platform/runtime/win32.h"

#include "platform/runtime/file.h"

#include <algorithm>

#include "platform/runtime/exception.h"
#include "platform/runtime/format.h"

namespace orn {
namespace {

// Larger transfers fail on some network drives.
constexpr int64_t kLargestTransfer = 16 << 20;

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

void Check(bool succeeded, std::u16string_view action, std::u16string_view fileName) {
    if (succeeded) return;
    const DWORD code = GetLastError();
    throw EStreamError(Format(u"Cannot %s file \"%s\". %s", {action, fileName, SysErrorMessage(code)}));
}

}  // namespace

const char16_t PathDelim = u'\\';

TFileStream::TFileStream(std::u16string FileName, TFileMode Mode) : FFileName(std::move(FileName)) {
    const bool create = Mode == fmCreate;
    const HANDLE handle = CreateFileW(Wide(FFileName), GENERIC_READ | (create ? GENERIC_WRITE : 0), FILE_SHARE_READ,
                                      nullptr, create ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    Check(handle != INVALID_HANDLE_VALUE, create ? u"create" : u"open", FFileName);
    FHandle = reinterpret_cast<intptr_t>(handle);
}

TFileStream::~TFileStream() { CloseHandle(AsHandle(FHandle)); }

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
    DWORD count = 0;
    Check(ReadFile(AsHandle(FHandle), Buffer, std::clamp<int64_t>(Count, 0, kLargestTransfer), &count, nullptr),
          u"read", FFileName);
    return count;
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
    int64_t written = 0;
    for (DWORD count = 0; written < Count; written += count) {
        const bool succeeded = WriteFile(AsHandle(FHandle), static_cast<const char*>(Buffer) + written,
                                         std::min(Count - written, kLargestTransfer), &count, nullptr);
        Check(succeeded && count > 0, u"write", FFileName);
    }
    return written;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    static_assert(soBeginning == FILE_BEGIN && soCurrent == FILE_CURRENT && soEnd == FILE_END);
    LARGE_INTEGER position{.QuadPart = Offset};
    Check(SetFilePointerEx(AsHandle(FHandle), position, &position, Origin), u"seek in", FFileName);
    return position.QuadPart;
}

std::optional<TDateTime> FileModificationTime(const std::u16string& fileName) {
    // Opening the file, unlike reading its attributes, follows links and refuses folders.
    const HANDLE handle = CreateFileW(Wide(fileName), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    const TOwned<HANDLE, CloseHandle> file(handle);
    FILETIME written;
    if (!GetFileTime(file.get(), nullptr, nullptr, &written)) return std::nullopt;
    return ToLocalDateTime(written);
}

std::u16string ExpandFileName(const std::u16string& path) {
    const DWORD size = GetFullPathNameW(Wide(path), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::u16string full(size, u'\0');
    const DWORD length = GetFullPathNameW(Wide(path), size, Wide(full.data()), nullptr);
    if (length == 0 || length >= size) return path;
    full.resize(length);
    return full;
}

}  // namespace orn
