// The table of a session's message stores with the stores' root folders, and the tables of subfolders with their
// folders. A folder keeps its store and its MAPI folder alive; nothing refers back to the table or folder it came
// from, so the host may release them in any order. Windows only.
#pragma once

#include "core/log/logging.h"
#include "mapi/browse/host_values.h"
#include "mapi/browse/table_cursor.h"
#include "mapi/rapware_manager.h"
#include "platform/mapi/browse.h"

namespace orn {

class TOrnMapiRootFolder;
class TOrnMapiFolder;

constexpr TGuid kMessageTableIds[] = {ORN_IID_IOrnMAPIMessageTableInterface};

class TOrnMAPIMessageRootTableController : public TTableCursor<TOrnMAPIMessageRootTableController, OrnMapiMessageTable,
                                                               OrnMapiFolder, u"TOrnMAPIMessageRootTableController"> {
public:
    static const OrnMapiMessageTableVtbl MethodTable;
    static constexpr auto& InterfaceIds = kMessageTableIds;

    explicit TOrnMAPIMessageRootTableController(TMapiSessionRef ASession);

    TRef<OrnMapiFolder> GetNextFolder();
    TRef<OrnMapiFolder> GetSelectedFolder();
};

class TOrnMAPIMessageTableController : public TTableCursor<TOrnMAPIMessageTableController, OrnMapiMessageTable,
                                                           OrnMapiFolder, u"TOrnMAPIMessageTableController"> {
public:
    static const OrnMapiMessageTableVtbl MethodTable;
    static constexpr auto& InterfaceIds = kMessageTableIds;

    // Lists the direct subfolders of `AFolder`, which is a store's root folder when `AOfRoot`.
    TOrnMAPIMessageTableController(TMapiSessionRef ASession, std::shared_ptr<mapi::TMapiFolder> AFolder, bool AOfRoot);

    TRef<OrnMapiFolder> GetNextFolder();
    TRef<OrnMapiFolder> GetSelectedFolder();

    const std::shared_ptr<mapi::TMapiStore>& Store() const { return FStore; }

private:
    std::shared_ptr<mapi::TMapiStore> FStore;
};

// What root folders and subfolders share: the fields the host reads and sets.
template <class Object, TClassName Name>
class TFolderObject : public TInterfacedObject<Object, OrnMapiFolder>, protected TLoggedClass<Name> {
public:
    static constexpr TGuid InterfaceIds[] = {ORN_IID_IOrnMAPIFolderInterface};

    std::u16string GetDisplayName();
    TOleVariant GetFolderID();
    uint32_t GetFolderType();
    TRef<OrnMapiMessageTable> GetTable();
    void SetDisplayName(std::u16string_view value);
    void SetFolderID(const OrnVariant* value);
    void SetFolderType(uint32_t value);
    void SetTable(OrnMapiMessageTable* value);

protected:
    using TLoggedClass<Name>::Logged;

    std::u16string FDisplayName;
    TOleVariant FFolderID;
    uint32_t FFolderType = 0;
    TMapiSessionRef FSession;
    TRef<OrnMapiMessageTable> FTable;
    std::shared_ptr<mapi::TMapiFolder> FFolder;
    std::shared_ptr<mapi::TMapiStore> FMessageStore;
};

class TOrnMapiRootFolder : public TFolderObject<TOrnMapiRootFolder, u"TOrnMapiRootFolder"> {
public:
    static const OrnMapiFolderVtbl MethodTable;

    TOrnMapiRootFolder(TMapiSessionRef ASession, TOrnMAPIMessageRootTableController& ATable);

    int32_t GetUnreadMails();
    TRef<OrnMapiContentTable> GetContentInterface();
    bool DeleteMessage(const OrnVariant& MessageEntryID);
};

class TOrnMapiFolder : public TFolderObject<TOrnMapiFolder, u"TOrnMapiFolder"> {
public:
    static const OrnMapiFolderVtbl MethodTable;

    TOrnMapiFolder(TMapiSessionRef ASession, TOrnMAPIMessageTableController& AOwner);

    int32_t GetUnreadMails();
    TRef<OrnMapiContentTable> GetContentInterface();
    bool DeleteMessage(const OrnVariant& MessageEntryID);

    // Folders whose unread count means nothing: news feeds and settings folders.
    bool IsBlackListedFolder();

private:
    int32_t FUnreadMails = 0;
};

}  // namespace orn
