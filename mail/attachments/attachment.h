#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/runtime/date_time.h"
#include "platform/runtime/file.h"
#include "platform/runtime/stream.h"
#include "platform/runtime/system.h"

namespace orn {

// A file that goes with a mail, either attached or embedded in the HTML body. Stream and file errors are thrown.
class TOrnMailAttachment {
public:
    TOrnMailAttachment() = default;
    // Takes the whole of AStream or, without one, the file; a missing file leaves the content empty. The type follows
    // from the extension. An embedded attachment gets a Content-ID made of name and time, which is its file name too.
    TOrnMailAttachment(const std::u16string& AFileName, TStream* AStream, bool AEmbedded);
    TOrnMailAttachment(const std::u16string& AFileName, bool AEmbedded)
        : TOrnMailAttachment(AFileName, nullptr, AEmbedded) {}

    // Everything but the check-out.
    std::shared_ptr<TOrnMailAttachment> Clone() const;

    // Without angle brackets; the setter removes an enclosing pair.
    const std::u16string& ContentID() const { return FContentID; }
    void SetContentID(std::u16string_view value);

    // Write the whole content; the file is overwritten, the stream written at its position.
    bool SaveToFile(const std::u16string& AFileName) const;
    bool SaveToStream(TStream& ATargetStream) const;

    // Writes the content into the file and notes whether, and where, it is checked out.
    bool CheckOut(TFileStream& AFileStream, bool ACheckOut);

    std::u16string ToString() const { return u"TOrnMailAttachment"; }

    TMemoryStream FContentStream;
    int32_t FIndexID = -1;  // the position, from 1, at which it was added to a list
    std::u16string FFilePath;
    std::u16string FFileName;  // may come from a mail: see SafeFileName before using it on disk
    TDateTime FModificationDate = Now();
    bool FEmbedded = false;
    std::u16string FContentType;
    std::u16string FContentSubType;
    bool FCheckoutActive = false;
    std::u16string FCheckoutFilePath;

private:
    void AssignMimeType(std::u16string_view extension);

    std::u16string FContentID;
};

}  // namespace orn
