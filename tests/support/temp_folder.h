#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "platform/runtime/system.h"

namespace orn::test {

// A new folder that is the current one for this object's lifetime, and is then removed with all it holds.
class TTempFolder {
public:
    TTempFolder() {
        std::filesystem::create_directory(FPath);
        std::filesystem::current_path(FPath);
    }
    TTempFolder(const TTempFolder&) = delete;
    ~TTempFolder() {
        std::error_code ignored;
        std::filesystem::current_path(FPrevious, ignored);
        std::filesystem::remove_all(FPath, ignored);
    }

    // Without a trailing delimiter.
    std::u16string Path() const { return FPath.u16string(); }

    // The files at any depth, relative to the folder and with slashes.
    std::set<std::u16string> Files() const {
        std::set<std::u16string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(FPath)) {
            if (entry.is_regular_file()) files.insert(entry.path().lexically_relative(FPath).generic_u16string());
        }
        return files;
    }

private:
    std::filesystem::path FPrevious = std::filesystem::current_path();
    std::filesystem::path FPath = std::filesystem::temp_directory_path() / NewGuidText();
};

}  // namespace orn::test
