#pragma once

#include <cstdint>
#include <string>

#include "platform/runtime/date_time.h"
#include "platform/runtime/stream.h"
#include "platform/runtime/text.h"

namespace orn {

// A received, stored or dropped message as the host is given it.
struct TOrnInboxMessage {
    std::u16string FMailAccount;
    bool FInSendDirectory = false;
    bool FHasBeenRead = false;
    TDateTime FDeliveryDate;
    std::u16string FSubject;
    int32_t FImportance = 0;
    TMemoryStream FMimeStream;  // never travels; WriteToText makes its content do so
    std::u16string FMD5HashValue;
    std::u16string FCarbonCopy;
    int32_t FSize = 0;
    std::u16string FSender;
    std::u16string FReceiver;
    int32_t FContentKind = 0;  // a TMapiContentKind, which travels as its number
    std::u16string FMimeStreamText;
    std::u16string FEntryID;

    // Copy between the stream and the text, through the ANSI code page.
    void WriteToText() { FMimeStreamText = AnsiDecode(FMimeStream.View()); }
    void ReadFromText() { FMimeStream = TMemoryStream(AnsiEncode(FMimeStreamText)); }

    static void Members(auto& self, auto&& member) {
        member("FMailAccount", self.FMailAccount);
        member("FInSendDirectory", self.FInSendDirectory);
        member("FHasBeenRead", self.FHasBeenRead);
        member("FDeliveryDate", self.FDeliveryDate);
        member("FSubject", self.FSubject);
        member("FImportance", self.FImportance);
        member("FMD5HashValue", self.FMD5HashValue);
        member("FCarbonCopy", self.FCarbonCopy);
        member("FSize", self.FSize);
        member("FSender", self.FSender);
        member("FReceiver", self.FReceiver);
        member("FContentKind", self.FContentKind);
        member("FMimeStreamText", self.FMimeStreamText);
        member("FEntryID", self.FEntryID);
    }
};

}  // namespace orn
