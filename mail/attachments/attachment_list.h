#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base_list.h"
#include "mail/attachments/attachment.h"

namespace orn {

enum TOrnMailAttachmentType : uint8_t {
    mat_All,
    mat_chronic,  // the history that hosts attach, known by its file name
    mat_embedded,
};

// The attachments of a message. Removing one does not renumber the others.
class TOrnMailAttachmentList : public TOrnBaseTList<TOrnMailAttachment> {
public:
    // Appends the attachment and gives it the new count as its IndexID.
    void AddNumbered(TEntry attachment);

    // False, and nothing is added, when the content is empty or the file is missing.
    bool AddAttachment(const std::u16string& AFileName, TStream* AStream, bool AEmbedded);
    bool AddAttachment(const std::u16string& AFileName, bool AEmbedded);
    bool AddAttachment(std::u16string_view AFilepath, const std::u16string& AFileName, bool AEmbedded);

    // Stop at the first file that cannot be added; those before it stay.
    bool AddAttachments(std::span<const std::u16string> AFileNameList, bool AEmbedded);
    bool AddAttachments(std::u16string_view AFileList, std::u16string_view ASplitter, bool AEmbedded);

    // False when no attachment has that name and IndexID.
    bool Checkout(std::u16string_view AFileName, int32_t AIndexID, TFileStream& AFileStream, bool ACheckOut);

    // The clones keep their IndexID.
    TOrnMailAttachmentList Clone() const;

    // Appends clones of the matching attachments (all without a predicate), numbered anew. Answers how many.
    int CopyToList(const TPredicate& APredicate, TOrnMailAttachmentList& TargetList) const;

    // Answer the number removed.
    using TOrnBaseTList::DeleteAll;
    int DeleteAll(TOrnMailAttachmentType AStyle);
    int DeleteAll(std::u16string_view AFileName);

    // Writes the embedded attachments into the folder, each under its SafeFileName, and answers those names. A file
    // error is thrown as a plain Exception with its text.
    std::vector<std::u16string> ExportToFileSystem(std::u16string_view AOutputDirectory) const;

    std::u16string GetNextEmbeddedFileName() const;

    size_t EmbeddedCount() const;
    size_t NonEmbeddedCount() const { return Count() - EmbeddedCount(); }
};

}  // namespace orn
