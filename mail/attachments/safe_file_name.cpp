#include "mail/attachments/safe_file_name.h"

#include <algorithm>
#include <array>

#include "platform/runtime/file.h"
#include "platform/runtime/text.h"

namespace orn {
namespace {

constexpr size_t kShortestLimit = 16;

bool IsForbidden(char16_t c) { return c < u' ' || std::u16string_view(u"<>:\"|?*").find(c) != std::u16string::npos; }

// Windows opens the device in any folder and whatever extension follows.
bool IsDeviceName(std::u16string_view name) {
    constexpr std::array kDevices{u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"};
    constexpr std::u16string_view kPortNumbers = u"0123456789¹²³";
    const auto stem = TrimRight(name.substr(0, name.find(u'.')));
    if (stem.size() == 4 && (StartsText(stem, u"COM") || StartsText(stem, u"LPT"))) {
        return kPortNumbers.find(stem.back()) != kPortNumbers.npos;
    }
    return std::ranges::any_of(kDevices, [&](const char16_t* device) { return SameText(stem, device); });
}

// Windows drops these silently, and ".." would be the folder above.
void DropTrailingDotsAndBlanks(std::u16string& name) { name.erase(name.find_last_not_of(u". ") + 1); }

void Shorten(std::u16string& name, size_t maxLength) {
    if (name.size() <= maxLength) return;
    size_t extension = ExtractFileExt(name).size();
    if (extension > maxLength / 2) extension = 0;
    size_t cut = maxLength - extension;
    const bool splitsSurrogatePair = (name[cut] & 0xFC00) == 0xDC00;
    if (splitsSurrogatePair) --cut;
    name.erase(cut, name.size() - extension - cut);
    DropTrailingDotsAndBlanks(name);
}

}  // namespace

std::u16string_view LastPathComponent(std::u16string_view path) { return path.substr(path.find_last_of(u"\\/") + 1); }

std::u16string SafeFileName(std::u16string_view name, size_t maxLength) {
    maxLength = std::max(maxLength, kShortestLimit);
    std::u16string safe(LastPathComponent(name));
    std::ranges::replace_if(safe, IsForbidden, u'_');
    DropTrailingDotsAndBlanks(safe);
    // Shortening can uncover a device name, so it comes first as well.
    Shorten(safe, maxLength);
    if (IsDeviceName(safe)) {
        safe.insert(safe.begin(), u'_');
        Shorten(safe, maxLength);
    }
    return safe.empty() ? std::u16string(kUnnamedAttachment) : safe;
}

}  // namespace orn
