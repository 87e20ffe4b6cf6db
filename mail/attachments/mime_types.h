// MIME types by file extension.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace orn {

struct TOrnAttachmentMimeType {
    std::u16string_view FMimeType;
    std::u16string_view FMimeSubType;
    std::u16string_view FFileExtensions;  // each with its dot, separated by blanks

    std::vector<std::u16string_view> FileExtensionList() const;

    // Ignores case and nothing else.
    bool Contains(std::u16string_view AExt) const;
};

// Some extensions and types stand in several rows; the first counts.
std::span<const TOrnAttachmentMimeType> AttachmentMimeTypes();

}  // namespace orn
