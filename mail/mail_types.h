// The enumerations of the mail model. They travel in JSON under their names.
#pragma once

#include <array>
#include <cstdint>

namespace orn {

enum TMailMode : uint8_t {
    emNone,
    emSimple,
    emExtended,
    emPOP3SMTP,
    emIMAP4SMTP,
    emOAUTH2,
    emOutlookDragDrop,
    emMimeStream,
};

constexpr auto EnumNames(TMailMode) {
    return std::array{"emNone",      "emSimple", "emExtended",        "emPOP3SMTP",
                      "emIMAP4SMTP", "emOAUTH2", "emOutlookDragDrop", "emMimeStream"};
}

enum TMailProtocolType : uint8_t {
    ums_Default,
    ums_None,
    ums_Simple,
    ums_Extended,
    ums_POP3,
    ums_IMAP4,
    ums_OAUTH2,
    ums_SMTP,
};

constexpr auto EnumNames(TMailProtocolType) {
    return std::array{"ums_Default", "ums_None",  "ums_Simple", "ums_Extended",
                      "ums_POP3",    "ums_IMAP4", "ums_OAUTH2", "ums_SMTP"};
}

enum TMailTLSMode : uint8_t { mtmNone, mtmImplicit, mtmStartTLS };

constexpr auto EnumNames(TMailTLSMode) { return std::array{"mtmNone", "mtmImplicit", "mtmStartTLS"}; }

enum TMailAuthMode : uint8_t { mamNone, mamPlain };

constexpr auto EnumNames(TMailAuthMode) { return std::array{"mamNone", "mamPlain"}; }

// Which body a message is meant to show.
enum TMailMessageType : uint8_t { mmt_Plain, mmt_Rtf, mmt_Html };

constexpr auto EnumNames(TMailMessageType) { return std::array{"mmt_Plain", "mmt_Rtf", "mmt_Html"}; }

}  // namespace orn
