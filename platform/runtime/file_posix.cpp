#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/runtime/exception.h"
#include "platform/runtime/file.h"
#include "platform/runtime/format.h"
#include "platform/runtime/posix.h"
#include "platform/runtime/text.h"

namespace orn {
namespace {

int64_t Checked(int64_t result, std::u16string_view action, std::u16string_view fileName) {
    if (result >= 0) return result;
    const char* reason = std::strerror(errno);
    throw EStreamError(Format(u"Cannot %s file \"%s\". %s", {action, fileName, Utf8Decode(reason)}));
}

}  // namespace

const char16_t PathDelim = u'/';

TFileStream::TFileStream(std::u16string FileName, TFileMode Mode) : FFileName(std::move(FileName)) {
    const bool create = Mode == fmCreate;
    FHandle = Checked(open(Utf8Encode(FFileName).c_str(), create ? O_RDWR | O_CREAT | O_TRUNC : O_RDONLY, 0666),
                      create ? u"create" : u"open", FFileName);
}

TFileStream::~TFileStream() { close(FHandle); }

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
    return Checked(read(FHandle, Buffer, std::max<int64_t>(Count, 0)), u"read", FFileName);
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
    return Checked(write(FHandle, Buffer, std::max<int64_t>(Count, 0)), u"write", FFileName);
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    static_assert(soBeginning == SEEK_SET && soCurrent == SEEK_CUR && soEnd == SEEK_END);
    return Checked(lseek(FHandle, Offset, Origin), u"seek in", FFileName);
}

std::optional<TDateTime> FileModificationTime(const std::u16string& fileName) {
    struct stat status;
    if (stat(Utf8Encode(fileName).c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return ToLocalDateTime(status.st_mtim);
}

std::u16string ExpandFileName(const std::u16string& path) {
    std::error_code error;
    const auto full = std::filesystem::absolute(Utf8Encode(path), error);
    return error ? path : Utf8Decode(full.lexically_normal().string());
}

}  // namespace orn
