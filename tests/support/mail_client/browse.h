// The stand-in's browsable store "STORE:browse" and the messages of dropped Outlook items. A test fills the store
// through the export StandInConfigureBrowse; until then the session lists only its default store.
//
// Dropped items are structured storages in the stand-in's simplified message-file form: each property is a stream
// "__substg1.0_" + its tag in eight hex digits. Texts (001F) are UTF-16LE, numbers (0003) and Booleans (000B) four
// bytes, times (0040) a FILETIME, binary values (0102) their bytes. The named property 0x8580 of PSETID_Common (the
// account) has the id 0x8601, 0x8514 (hide the paper clip) 0x8602. A stream "__mime" holds the MIME text that the
// converter answers; without it the converter writes a small mail of its own.
#pragma once

#include "tests/support/mail_client/objects.h"

namespace standin {

constexpr ULONG kAccountId = 0x8601;
constexpr ULONG kPaperclipId = 0x8602;

struct TBrowseMessage {
    std::string Id;
    TProps Props;
    std::string Mime;
};

struct TBrowseFolder {
    std::string Id;
    std::string Parent;
    std::wstring Name;
    std::vector<TBrowseMessage> Messages;
    // Further messages made up row by row, so that a large folder costs no memory in the stand-in either.
    int Generated = 0;
};

struct TBrowseState {
    bool Enabled = false;
    std::vector<TBrowseFolder> Folders;
    std::map<std::string, TProps> Recipients;  // address-book entries by entry ID
    // What the tests check of the library's way of reading: the largest batch asked for, and messages opened.
    LONG LargestBatch = 0;
    int OpenedMessages = 0;
};

TBrowseState& Browse();

std::string BrowseStoreId();
IMsgStore* NewBrowseStore();

// The converter's export, for the messages of the browsable store and of dropped items, with the address book that
// the converter was given, or null.
HRESULT ExportMime(IMessage* message, IStream* stream, ULONG flags, IAddrBook* book);

// The address book's entries, for the sender of a message without an SMTP address.
HRESULT OpenRecipient(ULONG size, LPENTRYID id, ULONG* type, LPUNKNOWN* object);

// A named property's id in the browsable store and in dropped items.
ULONG BrowseNamedId(const MAPINAMEID& name, bool create);

}  // namespace standin
