// Every MAPI session of the library belongs to one pool and lives until the library is unloaded.
#include <mutex>
#include <vector>

#include "core/log/logging.h"
#include "mapi/rapware_manager.h"

namespace orn {
namespace {

constexpr std::u16string_view kClass = u"TOrnRapwareManager";

// One pool with its lock. The lock is cheap, so it is taken whatever Outlook's bitness.
struct TSessionPool {
    std::mutex Lock;
    std::vector<TMapiSessionRef> Sessions;
};

TSessionPool& Pool() {
    // Never destroyed: the unload frees the sessions through FinalizeSessions and leaves here those it gives up, and
    // a static destructor would run at process exit, where nothing may be called any more.
    static TSessionPool* pool = std::make_unique<TSessionPool>().release();
    return *pool;
}

TMapiSessionRef AddNewSession() {
    auto session = std::make_shared<mapi::TMapiSession>();
    TSessionPool& pool = Pool();
    const std::scoped_lock lock(pool.Lock);
    pool.Sessions.push_back(session);
    return session;
}

void SetCommonOptions(mapi::TMapiSession& session) {
    mapi::TLogonInfo& logon = session.LogonInfo;
    logon.ForceDownload = false;
    logon.NoMail = false;
    logon.NTService = false;
    logon.ShowPasswordDialog = false;
    logon.ShowLogonDialog = true;
    logon.ShowServiceDialog = false;
    logon.ShortTimeOut = true;
    logon.Shared = false;
    logon.MultiThreadedNotifications = false;
    session.LogoffInfo.Shared = false;
    session.LogoffInfo.ShowLogoffDialog = false;
}

}  // namespace

TMapiSessionRef TOrnRapwareManager::GenerateGenericMapiSession(bool AExtendedMode) {
    TMapiSessionRef result;
    Logged(kClass, u"GenerateGenericMapiSession", [&] {
        Log(lmtResult, u"Neues Mapi-Session Interface wird erzeugt.");
        result = AddNewSession();
        result->LogonInfo.UseExtendedMAPI = AExtendedMode;
        result->LogonInfo.NewSession = true;
        SetCommonOptions(*result);
    });
    return result;
}

TMapiSessionRef TOrnRapwareManager::PrepareSingletonMapiSession(bool) {
    TMapiSessionRef result;
    Logged(kClass, u"PrepareSingletonMapiSession", [&] {
        Log(lmtResult, u"Bestehendes Mapi-Session Interface wird abgerufen.");
        {
            TSessionPool& pool = Pool();
            const std::scoped_lock lock(pool.Lock);
            // The oldest session that only the pool holds: one that a browsing host keeps, or a send still uses,
            // must not be logged off and set up anew under it.
            for (const TMapiSessionRef& session : pool.Sessions) {
                if (session.use_count() == 1) {
                    result = session;
                    break;
                }
            }
        }
        if (!result) result = AddNewSession();
        if (result->Active()) {
            result->Logoff();
            Log(lmtResult, u"Mapi-Session Logout wird durchgeführt.");
        }
        SetCommonOptions(*result);
    });
    return result;
}

void TOrnRapwareManager::FinalizeSessions() noexcept {
    TSessionPool& pool = Pool();
    const std::scoped_lock lock(pool.Lock);
    // This runs inside the library's unload (never at process exit, where the entry returns first), under the loader
    // lock, where MAPI must not be called: it may wait there for threads of the client's own. Every user logs its
    // session off when it is done, and such a session holds nothing of MAPI any more. A session that a host kept
    // logged on is given up as it stands, with all it holds, as at process exit: it stays in the pool, which is never
    // destroyed.
    std::erase_if(pool.Sessions, [](const TMapiSessionRef& session) { return !session || !session->Active(); });
    pool.Sessions.shrink_to_fit();
}

}  // namespace orn
