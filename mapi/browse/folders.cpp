#include "mapi/browse/folders.h"

#include "mapi/browse/browse_log.h"
#include "mapi/browse/contents.h"
#include "platform/mapi/error.h"
#include "platform/mapi/session.h"
#include "platform/runtime/text.h"

namespace orn {
namespace {

using namespace browse;

mapi::TMapiTable& Need(mapi::TMapiTable* table) {
    if (!table) throw mapi::EMapiError(u"Der Controller besitzt keine MAPI-Tabelle.");
    return *table;
}

template <class T>
T& Need(const std::shared_ptr<T>& object) {
    if (!object) throw mapi::EMapiError(u"Das MAPI-Objekt konnte nicht geöffnet werden.");
    return *object;
}

// The cursor that both folder tables share: a new folder object for each row.
template <class Folder, class Controller>
TRef<OrnMapiFolder> NextFolder(Controller& controller, const TMapiSessionRef& session, TRef<OrnMapiFolder>& selected,
                               TChapter& chapter) {
    mapi::TMapiTable& table = Need(controller.Table());
    if (table.Eof()) {
        chapter.OmitEndLine();
        Detail(kNoMoreRows);
        return {};
    }
    Detail(u"Mapi-Folder Interface wird erzeugt.");
    selected = AsInterface<OrnMapiFolder>(Folder::Create(session, controller));
    Detail(u"Mapi-Folder Interface wird zugeordnet.");
    return selected;
}

}  // namespace

// ---- The table of message stores ----

const OrnMapiMessageTableVtbl TOrnMAPIMessageRootTableController::MethodTable = {
    QueryInterfaceSlot,
    AddRefSlot,
    ReleaseSlot,
    Slot<&TOrnMAPIMessageRootTableController::GetRowCount>,
    Slot<&TOrnMAPIMessageRootTableController::Reset>,
    Slot<&TOrnMAPIMessageRootTableController::GetNextFolder>,
    Slot<&TOrnMAPIMessageRootTableController::GetSelectedFolder>,
};

TOrnMAPIMessageRootTableController::TOrnMAPIMessageRootTableController(TMapiSessionRef ASession) {
    Logged(u"Create", [&] {
        Detail(u"Mapi-Session Interface wird zugeordnet.");
        FSession = std::move(ASession);
        Detail(u"Mapi-Message-Table Interface wird abgerufen.");
        FTable = mapi::MsgStoresTable(*FSession);
        LogSchema(u"PR_ENTRYID");
        FTable->AddColumn(PR_ENTRYID);
        Reset();
    });
}

TOrnMAPIMessageRootTableController::~TOrnMAPIMessageRootTableController() = default;

int32_t TOrnMAPIMessageRootTableController::GetRowCount() {
    return Logged(u"GetRowCount", 0, [&] {
        Detail(kRowCount);
        return Need(FTable.get()).RowCount();
    });
}

void TOrnMAPIMessageRootTableController::Reset() {
    Logged(u"Reset", [&] {
        Detail(kReset);
        Need(FTable.get()).First();
    });
}

TRef<OrnMapiFolder> TOrnMAPIMessageRootTableController::GetNextFolder() {
    return Logged(u"GetNextFolder", TRef<OrnMapiFolder>(), [&](TChapter& chapter) {
        if (!NextFolder<TOrnMapiRootFolder>(*this, FSession, FSelectedFolder, chapter)) return TRef<OrnMapiFolder>();
        TRef<OrnMapiFolder> result = GetSelectedFolder();
        Detail(kNextRow);
        FTable->Next();
        return result;
    });
}

TRef<OrnMapiFolder> TOrnMAPIMessageRootTableController::GetSelectedFolder() {
    return Logged(u"GetSelectedFolder", TRef<OrnMapiFolder>(), [&] {
        LogRead(u"Selected Folder Interface");
        return FSelectedFolder;
    });
}

// ---- Subfolder tables ----

const OrnMapiMessageTableVtbl TOrnMAPIMessageTableController::MethodTable = {
    QueryInterfaceSlot,
    AddRefSlot,
    ReleaseSlot,
    Slot<&TOrnMAPIMessageTableController::GetRowCount>,
    Slot<&TOrnMAPIMessageTableController::Reset>,
    Slot<&TOrnMAPIMessageTableController::GetNextFolder>,
    Slot<&TOrnMAPIMessageTableController::GetSelectedFolder>,
};

TOrnMAPIMessageTableController::TOrnMAPIMessageTableController(TMapiSessionRef ASession,
                                                               std::shared_ptr<mapi::TMapiFolder> AFolder,
                                                               bool AOfRoot) {
    Logged(u"Create", [&] {
        Detail(u"Mapi-Session Interface wird zugeordnet.");
        FSession = std::move(ASession);
        Detail(u"Mapi-Root-Folder Interface wird zugeordnet.");
        Detail(u"Mapi-Folder Interface wird zugeordnet.");
        Detail(u"Mapi-Message-Table Interface wird abgerufen.");
        Detail(AOfRoot ? u"Abruf erfolgt hierarisch über den Root-Ordner."
                       : u"Abruf erfolgt hierarisch über den Ordner.");
        FStore = Need(AFolder).Store();
        FTable = AFolder->HierarchyTable();
        for (const auto& [name, tag] : {std::pair<std::u16string_view, ULONG>{u"PR_ENTRYID", PR_ENTRYID},
                                        {u"PR_DISPLAY_NAME", PR_DISPLAY_NAME_W},
                                        {u"PR_SUBFOLDERS", PR_SUBFOLDERS},
                                        {u"PR_CONTENT_UNREAD", PR_CONTENT_UNREAD}}) {
            LogSchema(name);
            FTable->AddColumn(tag);
        }
        Reset();
    });
}

int32_t TOrnMAPIMessageTableController::GetRowCount() {
    return Logged(u"GetRowCount", 0, [&] {
        Detail(kRowCount);
        return Need(FTable.get()).RowCount();
    });
}

void TOrnMAPIMessageTableController::Reset() {
    Logged(u"Reset", [&] {
        Detail(kReset);
        Need(FTable.get()).First();
    });
}

TRef<OrnMapiFolder> TOrnMAPIMessageTableController::GetNextFolder() {
    return Logged(u"GetNextFolder", TRef<OrnMapiFolder>(), [&](TChapter& chapter) {
        TRef<OrnMapiFolder> result = NextFolder<TOrnMapiFolder>(*this, FSession, FSelectedFolder, chapter);
        if (!result) return result;
        Detail(kNextRow);
        FTable->Next();
        return result;
    });
}

TRef<OrnMapiFolder> TOrnMAPIMessageTableController::GetSelectedFolder() {
    return Logged(u"GetSelectedFolder", TRef<OrnMapiFolder>(), [&] {
        LogRead(u"Selected Folder Interface");
        return FSelectedFolder;
    });
}

// ---- What both kinds of folder share ----

template <class Object, TClassName Name>
std::u16string TFolderObject<Object, Name>::GetDisplayName() {
    return Logged(u"GetDisplayName", std::u16string(), [&] {
        LogRead(u"Display-Name");
        return FDisplayName;
    });
}

template <class Object, TClassName Name>
TOleVariant TFolderObject<Object, Name>::GetFolderID() {
    return Logged(u"GetFolderID", TOleVariant::Integer(0), [&] {
        LogRead(u"Folder-ID");
        return FFolderID;
    });
}

template <class Object, TClassName Name>
uint32_t TFolderObject<Object, Name>::GetFolderType() {
    return Logged(u"GetFolderType", uint32_t{0}, [&] {
        LogRead(u"Folder-Type");
        return FFolderType;
    });
}

template <class Object, TClassName Name>
TRef<OrnMapiMessageTable> TFolderObject<Object, Name>::GetTable() {
    return Logged(u"GetTable", TRef<OrnMapiMessageTable>(), [&] {
        LogRead(u"Mapi-Message-Table Interface");
        return FTable;
    });
}

template <class Object, TClassName Name>
void TFolderObject<Object, Name>::SetDisplayName(std::u16string_view value) {
    Logged(u"SetDisplayName", [&] {
        LogWrite(u"Display-Name");
        FDisplayName = std::u16string(value);
    });
}

template <class Object, TClassName Name>
void TFolderObject<Object, Name>::SetFolderID(const OrnVariant* value) {
    Logged(u"SetFolderID", [&] {
        LogWrite(u"Folder-ID");
        if (!value) throw mapi::EMapiError(u"Die Folder-ID fehlt.");
        // A copy: the host's variant stays the host's.
        FFolderID = TOleVariant::Copy(*value);
    });
}

template <class Object, TClassName Name>
void TFolderObject<Object, Name>::SetFolderType(uint32_t value) {
    Logged(u"SetFolderType", [&] {
        LogWrite(u"Folder-Type");
        FFolderType = value;
    });
}

template <class Object, TClassName Name>
void TFolderObject<Object, Name>::SetTable(OrnMapiMessageTable* value) {
    Logged(u"SetTable", [&] {
        LogWrite(u"Mapi-Message-Table Interface");
        FTable = TRef<OrnMapiMessageTable>(value);
    });
}

template class TFolderObject<TOrnMapiRootFolder, u"TOrnMapiRootFolder">;
template class TFolderObject<TOrnMapiFolder, u"TOrnMapiFolder">;

#define ORN_FOLDER_METHODS(Class)                                                                         \
    QueryInterfaceSlot, AddRefSlot, ReleaseSlot, Slot<&Class::GetDisplayName>, Slot<&Class::GetFolderID>, \
        Slot<&Class::GetFolderType>, Slot<&Class::GetTable>, Slot<&Class::GetUnreadMails>,                \
        Slot<&Class::GetContentInterface>, Slot<&Class::SetDisplayName>, Slot<&Class::SetFolderID>,       \
        Slot<&Class::SetFolderType>, Slot<&Class::SetTable>, Slot<&Class::DeleteMessage>

// ---- Root folders ----

const OrnMapiFolderVtbl TOrnMapiRootFolder::MethodTable = {ORN_FOLDER_METHODS(TOrnMapiRootFolder)};

TOrnMapiRootFolder::TOrnMapiRootFolder(TMapiSessionRef ASession, TOrnMAPIMessageRootTableController& ATable) {
    Logged(u"Create", [&] {
        Detail(u"Mapi-Session Interface wird zugeordnet.");
        FSession = std::move(ASession);
        if (!FSession->Active()) {
            Detail(u"Mapi-Session Login wird durchgeführt.");
            try {
                FSession->Logon();
            } catch (const Exception&) {
                // Reported just below; without a logon the store cannot be opened.
            }
            if (!FSession->Active()) Log(lmtError, u"Fehler - Mapi-Session Login wurde fehlerhaft durchgeführt.");
        }
        Detail(u"Mapi-Message-Table Interface wird zugeordnet.");
        mapi::TMapiTable& table = Need(ATable.Table());
        Detail(u"Message-Store Interface wird abgerufen.");
        FMessageStore = mapi::OpenMsgStore(*FSession, table.Field(PR_ENTRYID).AsBytes(), true);
        Detail(u"Mapi-Root-Folder Interface wird abgerufen.");
        FFolder = FMessageStore->OpenFolderByType(mapi::fkIpmSubtree);
        Detail(u"Mapi-Message-Table Interface wird abgerufen.");
        FTable = AsInterface<OrnMapiMessageTable>(TOrnMAPIMessageTableController::Create(FSession, FFolder, true));
        LogRead(u"PR_DISPLAY_NAME");
        SetDisplayName(FFolder->Prop(PR_DISPLAY_NAME_W).AsString());
        LogRead(u"FOLDER_TYPE");
        SetFolderType(FFolder->FolderType());
        LogRead(u"PR_ENTRYID");
        const TOleVariant id = TOleVariant::Bytes(FFolder->Prop(PR_ENTRYID).AsBytes());
        SetFolderID(&id.Get());
    });
}

int32_t TOrnMapiRootFolder::GetUnreadMails() {
    return Logged(u"GetUnreadMails", 0, [](TChapter& chapter) {
        chapter.OmitEndLine();
        LogRead(u"Unread-Mails");
        return 0;
    });
}

TRef<OrnMapiContentTable> TOrnMapiRootFolder::GetContentInterface() {
    return Logged(u"GetContentInterface", TRef<OrnMapiContentTable>(), [] {
        LogRead(u"Message-Content Interface");
        return TRef<OrnMapiContentTable>();
    });
}

bool TOrnMapiRootFolder::DeleteMessage(const OrnVariant&) {
    return Logged(u"DeleteMessage", false, [](TChapter& chapter) {
        chapter.OmitEndLine();
        return false;
    });
}

// ---- Subfolders ----

const OrnMapiFolderVtbl TOrnMapiFolder::MethodTable = {ORN_FOLDER_METHODS(TOrnMapiFolder)};

TOrnMapiFolder::TOrnMapiFolder(TMapiSessionRef ASession, TOrnMAPIMessageTableController& AOwner) {
    Logged(u"Create", [&] {
        Detail(u"Mapi-Message-Table Interface wird zugeordnet.");
        mapi::TMapiTable& table = Need(AOwner.Table());
        Detail(u"Mapi-Session Interface wird zugeordnet.");
        FSession = std::move(ASession);
        Detail(u"Message-Store Interface wird zugeordnet.");
        FMessageStore = AOwner.Store();
        Detail(u"Mapi-Folder Interface wird abgerufen.");
        FFolder = Need(FMessageStore).OpenFolder(table.Field(PR_ENTRYID).AsBytes());
        LogAssigned(u"Display-Name", u"PR_DISPLAY_NAME");
        SetDisplayName(table.Field(PR_DISPLAY_NAME_W).AsString());
        LogAssigned(u"Folder-Type", u"PR_FOLDER_TYPE");
        try {
            SetFolderType(FFolder->FolderType());
        } catch (const Exception&) {
            Log(lmtDetail, u"%0:s wird das Feld \"%1:s\" mit dem Wert \"%2:s\" zugewiesen.",
                {u"Folder-Type", u"PR_FOLDER_TYPE", u"Unbekannter Typ"});
            SetFolderType(mapi::fkOrdinary);
        }
        // Only mail folders count unread messages; feeds and settings folders are left out.
        if (!Trim(GetDisplayName()).empty()) {
            const uint32_t type = GetFolderType();
            const bool mailFolder = type == mapi::fkOrdinary || type == mapi::fkInbox || type == mapi::fkDeletedItems ||
                                    type == mapi::fkSentItems || type == mapi::fkJunk;
            if (mailFolder && !IsBlackListedFolder()) {
                LogAssigned(u"Unread-Mails", u"PR_CONTENT_UNREAD");
                FUnreadMails = table.Field(PR_CONTENT_UNREAD).AsInteger();
            }
        }
        LogAssigned(u"Folder-Type", u"Folder.Folder-Type");
        SetFolderType(FFolder->FolderType());
        LogAssigned(u"Folder-ID", u"PR_ENTRYID");
        const TOleVariant id = TOleVariant::Bytes(FFolder->Prop(PR_ENTRYID).AsBytes());
        SetFolderID(&id.Get());
        Detail(u"Mapi-Message-Table Interface wird erzeugt.");
        FTable = AsInterface<OrnMapiMessageTable>(TOrnMAPIMessageTableController::Create(FSession, FFolder, false));
    });
}

bool TOrnMapiFolder::IsBlackListedFolder() {
    return Logged(u"IsBlackListedFolder", false, [&] {
        bool listed = false;
        const auto test = [&](bool holds) {
            if (!holds) return;
            listed = true;
            Log(lmtDetail, u"\"%0:s\" erkannt, Ordner ist in der Blacklist.", {GetDisplayName()});
        };
        test(SameText(GetDisplayName(), u"RSS-Feeds"));
        test(SameText(GetDisplayName(), u"RSS-Newsfeed"));
        test(SameText(std::u16string_view(GetDisplayName()).substr(0, 18), u"Einstellungen für "));
        return listed;
    });
}

int32_t TOrnMapiFolder::GetUnreadMails() {
    return Logged(u"GetUnreadMails", 0, [&] {
        LogRead(u"Unread-Mails");
        return FUnreadMails;
    });
}

TRef<OrnMapiContentTable> TOrnMapiFolder::GetContentInterface() {
    return Logged(u"GetContentInterface", TRef<OrnMapiContentTable>(), [&] {
        LogRead(u"Message-Content Interface");
        return AsInterface<OrnMapiContentTable>(TOrnMAPIMessageContentController::Create(FSession, FFolder));
    });
}

bool TOrnMapiFolder::DeleteMessage(const OrnVariant& MessageEntryID) {
    return Logged(u"DeleteMessage", false, [&] {
        Need(FFolder).DeleteMessage(VariantBytes(MessageEntryID));
        return true;
    });
}

}  // namespace orn
