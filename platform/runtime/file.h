#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/date_time.h"
#include "platform/runtime/stream.h"

namespace orn {

enum TFileMode {
    fmOpenRead,
    fmCreate,  // overwrites an existing file
};

// An open file that others may read but not write. Failures throw EStreamError.
class TFileStream : public TStream {
public:
    TFileStream(std::u16string FileName, TFileMode Mode);
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;
    ~TFileStream() override;

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

    const std::u16string& FileName() const { return FFileName; }

private:
    std::u16string FFileName;
    intptr_t FHandle;
};

inline TSharedBytes LoadFile(const std::u16string& fileName) { return TFileStream(fileName, fmOpenRead).ReadToEnd(); }

inline void SaveFile(const std::u16string& fileName, std::string_view bytes) {
    TFileStream(fileName, fmCreate).WriteBuffer(bytes);
}

// The local time of the last change; nothing when there is no such file.
std::optional<TDateTime> FileModificationTime(const std::u16string& fileName);

// ---- File names. Backslash, slash and the drive's colon end a folder. ----

// The system's own delimiter.
extern const char16_t PathDelim;

// The full path of the file that the system opens for `path`: relative to the current folder, with "." and ".."
// resolved and, on Windows, slashes as backslashes and the dots and blanks at the end of a name dropped. The path as
// it stands when the system cannot say.
std::u16string ExpandFileName(const std::u16string& path);

// The folder with its trailing delimiter.
inline std::u16string_view ExtractFilePath(std::u16string_view path) {
    return path.substr(0, path.find_last_of(u"\\/:") + 1);
}

inline std::u16string_view ExtractFileName(std::u16string_view path) {
    return path.substr(ExtractFilePath(path).size());
}

// With its dot; empty when the name has none.
inline std::u16string_view ExtractFileExt(std::u16string_view path) {
    const auto name = ExtractFileName(path);
    const size_t dot = name.rfind(u'.');
    return dot == name.npos ? std::u16string_view() : name.substr(dot);
}

inline std::u16string IncludeTrailingPathDelimiter(std::u16string_view folder) {
    std::u16string result(folder);
    if (!result.ends_with(PathDelim)) result += PathDelim;
    return result;
}

}  // namespace orn
