#include "mail/attachments/attachment_list.h"

#include <algorithm>
#include <unordered_set>

#include "mail/attachments/safe_file_name.h"
#include "platform/runtime/exception.h"
#include "platform/runtime/file.h"
#include "platform/runtime/format.h"
#include "platform/runtime/text.h"

namespace orn {
namespace {

constexpr std::u16string_view kChronicleFileName = u"Orn_ANHANG_MAIL_CHRONIK.TXT";

// The safe name with " (n)" in front of its extension, shortened first so that the number is kept.
std::u16string NumberedFileName(const std::u16string& safe, int number) {
    const std::u16string suffix = u" (" + IntToStr(number) + u")";
    std::u16string name = SafeFileName(safe, 255 - suffix.size());
    return name.insert(name.size() - ExtractFileExt(name).size(), suffix);
}

}  // namespace

void TOrnMailAttachmentList::AddNumbered(TEntry attachment) {
    attachment->FIndexID = static_cast<int32_t>(Count() + 1);
    Add(std::move(attachment));
}

bool TOrnMailAttachmentList::AddAttachment(const std::u16string& AFileName, TStream* AStream, bool AEmbedded) {
    auto attachment = std::make_shared<TOrnMailAttachment>(AFileName, AStream, AEmbedded);
    if (attachment->FContentStream.View().empty()) return false;
    AddNumbered(std::move(attachment));
    return true;
}

bool TOrnMailAttachmentList::AddAttachment(const std::u16string& AFileName, bool AEmbedded) {
    return AddAttachment(AFileName, nullptr, AEmbedded);
}

bool TOrnMailAttachmentList::AddAttachment(std::u16string_view AFilepath, const std::u16string& AFileName,
                                           bool AEmbedded) {
    return AddAttachment(IncludeTrailingPathDelimiter(AFilepath) + AFileName, AEmbedded);
}

bool TOrnMailAttachmentList::AddAttachments(std::span<const std::u16string> AFileNameList, bool AEmbedded) {
    for (const std::u16string& fileName : AFileNameList) {
        if (!AddAttachment(fileName, AEmbedded)) return false;
    }
    return true;
}

bool TOrnMailAttachmentList::AddAttachments(std::u16string_view AFileList, std::u16string_view ASplitter,
                                            bool AEmbedded) {
    const auto pieces = Split(AFileList, ASplitter);
    return AddAttachments(std::vector<std::u16string>(pieces.begin(), pieces.end()), AEmbedded);
}

bool TOrnMailAttachmentList::Checkout(std::u16string_view AFileName, int32_t AIndexID, TFileStream& AFileStream,
                                      bool ACheckOut) {
    const TEntry found = FindFirst([&](const TOrnMailAttachment& attachment) {
        return attachment.FIndexID == AIndexID && SameText(attachment.FFileName, AFileName);
    });
    return found && found->CheckOut(AFileStream, ACheckOut);
}

TOrnMailAttachmentList TOrnMailAttachmentList::Clone() const {
    return {TOrnBaseTList::Clone(&TOrnMailAttachment::Clone)};
}

int TOrnMailAttachmentList::CopyToList(const TPredicate& APredicate, TOrnMailAttachmentList& TargetList) const {
    // Chosen first, since the target may be this very list.
    const auto chosen = FindAll([&](TOrnMailAttachment& attachment) { return !APredicate || APredicate(attachment); });
    for (const TEntry& attachment : chosen) TargetList.AddNumbered(attachment->Clone());
    return static_cast<int>(chosen.Count());
}

int TOrnMailAttachmentList::DeleteAll(TOrnMailAttachmentType AStyle) {
    switch (AStyle) {
        case mat_All:
            return DeleteAll();
        case mat_chronic:
            return DeleteAll(kChronicleFileName);
        case mat_embedded:
            return DeleteAll(&TOrnMailAttachment::FEmbedded);
    }
    return 0;
}

int TOrnMailAttachmentList::DeleteAll(std::u16string_view AFileName) {
    // A copy, since the view may point into an attachment that goes.
    return DeleteAll([name = std::u16string(AFileName)](const TOrnMailAttachment& attachment) {
        return UnicodeSameText(attachment.FFileName, name);
    });
}

std::vector<std::u16string> TOrnMailAttachmentList::ExportToFileSystem(std::u16string_view AOutputDirectory) const {
    const std::u16string folder = IncludeTrailingPathDelimiter(AOutputDirectory);
    std::vector<std::u16string> names;
    // Two attachments of one name, in any case, or of two names that give one safe name, would share a file and the
    // first would be lost; the later ones are numbered.
    std::unordered_set<std::u16string> taken;
    try {
        for (const TEntry& attachment : *this) {
            if (!attachment->FEmbedded) continue;
            const std::u16string safe = SafeFileName(attachment->FFileName);
            std::u16string name = safe;
            for (int number = 2; !taken.insert(UnicodeUpperCase(name)).second; ++number) {
                name = NumberedFileName(safe, number);
            }
            names.push_back(std::move(name));
            attachment->SaveToFile(folder + names.back());
        }
    } catch (const Exception& error) {
        // The caller learns what failed, not in which class of file error.
        throw Exception(error.Message());
    }
    return names;
}

std::u16string TOrnMailAttachmentList::GetNextEmbeddedFileName() const {
    return Format(u"img%d", {EmbeddedCount() + 1});
}

size_t TOrnMailAttachmentList::EmbeddedCount() const {
    return std::ranges::count_if(*this, &TOrnMailAttachment::FEmbedded);
}

}  // namespace orn
