// The manager of the library's MAPI work: the pool of sessions, the installation queries, the bridge servers and
// the Click-to-Run repair. Static operations only; every one logs its chapter and catches its failures, unless said
// otherwise.
#pragma once

#include <memory>
#include <string>

#include "core/base_list.h"
#include "mail/inbox_message.h"
#include "mapi/records.h"
#include "platform/mapi/accounts.h"
#include "platform/mapi/session.h"
#include "platform/runtime/list.h"

struct IDataObject;

namespace orn {

using TMapiSessionRef = std::shared_ptr<mapi::TMapiSession>;

class TOrnRapwareManager {
public:
    TOrnRapwareManager() = delete;

    // ---- The pool. A pooled session lives until FinalizeSessions, even when its users let go of it. ----

    // A new session, logged off, in the requested mode; null when it could not be made.
    static TMapiSessionRef GenerateGenericMapiSession(bool AExtendedMode);

    // The oldest session of the pool that nobody else holds (a new one when there is none), logged off.
    static TMapiSessionRef PrepareSingletonMapiSession(bool AExtendedMode);

    // For the library's unload: writes no log and calls no MAPI; frees every pooled session that is logged off and
    // gives up, without a call, those still logged on.
    static void FinalizeSessions() noexcept;

    // ---- Installation queries ----

    static TTextList GetMapiClients(const TOrnMailClientSimpleRequestInfo& AParams);
    static TTextList GetMapiProfiles();
    static std::unique_ptr<TOrnMAPIVersion> GetMapiInfoVersion(std::u16string_view AClientName);
    static std::unique_ptr<TOrnMAPIVersion> GetMapiOutlookExchangeVersion();
    static TOrnBaseTList<TOrnMAPIAccount> GetMapiAccounts(const TOrnMailClientSimpleRequestInfo& AParams);

    // The account of a logged-on session whose name is exactly the text; the last of several wins. Null when none.
    static std::unique_ptr<mapi::TOlkAccount> GetOutlookAccount(mapi::TMapiSession& aMapiSession,
                                                                std::u16string_view aAddresse);

    // The text between "<" and ">", or the text itself without ">".
    static std::u16string StripMailAdress(std::u16string_view ASource);

    static bool SupportsExtendedMAPI(std::u16string_view AMAPIClient);
    static bool SystemSupportsMapi(bool AExtended);
    static bool ClientIsExtended(std::u16string_view AClientName);

    // ---- Bridge servers and repair ----

    static std::unique_ptr<TOrnMapiRWEasyMapi> InvalidateRWEasyMapi(const TOrnMapiRWEasyMapi* AInput);
    static std::u16string GetRWEasyMapiFileversion(const std::u16string& AFile);
    static bool RegisterRWEasyMAPI(const TOrnMAPIRegisterComServerRequest* aValue);
    // Throws what the registration throws.
    static bool RegisterComServer(const std::u16string& ACOMServerPath);
    static bool FixClickToRunRegKeys();

    // ---- Outlook items dropped on the host ----

    // Whether the data object's first item is an Outlook message storage.
    static bool IsOutlookObject(IDataObject* AObj);
    // A record for each dropped Outlook item, mails with their MIME text; null without items or without a session.
    static std::unique_ptr<TOrnBaseTList<TOrnInboxMessage>> ConvertOLEOutlookObject(IDataObject* AObj);
};

}  // namespace orn
