// The contents table of a folder, newest message first, and its messages. A message answers what its row carries
// without opening the message; Download opens it and, for a mail, writes its MIME text into the message's stream.
// Windows only.
#pragma once

#include "core/log/logging.h"
#include "mapi/browse/host_values.h"
#include "mapi/browse/table_cursor.h"
#include "mapi/rapware_manager.h"
#include "platform/mapi/browse.h"

namespace orn {

class TOrnMAPIMessageContentController : public TTableCursor<TOrnMAPIMessageContentController, OrnMapiContentTable,
                                                             OrnMapiContent, u"TOrnMAPIMessageContentController"> {
public:
    static const OrnMapiContentTableVtbl MethodTable;
    static constexpr TGuid InterfaceIds[] = {ORN_IID_IOrnMAPIMessageContentTableInterface};

    TOrnMAPIMessageContentController(TMapiSessionRef ASession, std::shared_ptr<mapi::TMapiFolder> AOwner);

    TRef<OrnMapiContent> GetNextContent();
    TRef<OrnMapiContent> GetSelectedContent();

    const std::shared_ptr<mapi::TMapiStore>& Store() const { return FStore; }
    // The tag of the account's name in this folder; PT_ERROR when the store does not know it.
    ULONG AccountTag() const { return FAccountTag; }

private:
    std::shared_ptr<mapi::TMapiStore> FStore;
    ULONG FAccountTag = PROP_TAG(PT_ERROR, 0);
};

class THostMemoryStream;

class TOrnMAPIContent : public TInterfacedObject<TOrnMAPIContent, OrnMapiContent>, TLoggedClass<u"TOrnMAPIContent"> {
public:
    static const OrnMapiContentVtbl MethodTable;
    static constexpr TGuid InterfaceIds[] = {ORN_IID_IOrnMAPIContentInterface};

    TOrnMAPIContent(TMapiSessionRef ASession, TOrnMAPIMessageContentController& AOwner);
    ~TOrnMAPIContent();

    std::u16string GetCarbonCopy();
    double GetDeliveryDate();
    TOleVariant GetEntryID();
    bool GetHasBeenRead();
    int32_t GetImportance();
    std::u16string GetMailAccount();
    std::u16string GetMD5HashValue();
    std::u16string GetReceiver();
    std::u16string GetSender();
    int32_t GetSize();
    std::u16string GetSubject();
    bool Download();
    uint8_t GetContentKind();
    bool GetInSendDirectory();
    OrnMemoryStream* GetMimeStream();
    void SetProperty(uint64_t APropID, double AValue, bool RWUTCConvert);
    void SaveChanges(uint32_t AMode);

private:
    bool DownloadFromMessageStore(const std::shared_ptr<mapi::TMapiStore>& AStore);
    bool ParseContentStream();
    int32_t ParseImportance(mapi::TMapiTable& table);
    void ParseSender(mapi::TMapiTable& table);
    template <class Value>
    Value Get(std::u16string_view method, std::u16string_view label, const Value& field, Value neutral = {});

    TDateTime FDeliveryDate;
    TOleVariant FEntryID;
    std::u16string FCarbonCopy;
    bool FHasBeenRead = false;
    int32_t FImportance = 0;
    std::u16string FMD5HashValue;
    std::u16string FReceiver;
    std::u16string FSender;
    int32_t FSize = 0;
    std::u16string FSubject;
    uint8_t FContentKind = 0;
    TMapiSessionRef FSession;
    std::u16string FMailAccount;
    std::shared_ptr<mapi::TMapiMessage> FMapiMessage;
    std::unique_ptr<THostMemoryStream> FMimeStream;
    std::shared_ptr<mapi::TMapiStore> FMessageStore;
    bool FInSendDirectory = false;
};

}  // namespace orn
