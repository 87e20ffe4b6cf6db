// A MAPI session of the library: its logon options, the client it goes to, and what it can do once logged on.
// A session is created logged off; Logon throws EMapiError with the reason when it does not succeed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace orn::mapi {

class TMapiMailMessage;
class TOlkAccountManager;
struct TExtendedConnection;
struct TSimpleConnection;

struct TLogonInfo {
    bool UseExtendedMAPI = true;  // a new session speaks Extended MAPI until told otherwise
    bool NewSession = true;
    bool ForceDownload = false;
    bool NoMail = false;
    bool NTService = false;
    bool ShowPasswordDialog = false;
    bool ShowLogonDialog = true;
    bool ShowServiceDialog = false;
    bool ShortTimeOut = false;
    bool Shared = false;
    bool MultiThreadedNotifications = false;
    // Without a profile name the default profile is taken, unless a profile is required: then only the logon dialog
    // can name one, and without it the logon fails.
    bool ProfileRequired = false;
    std::u16string ProfileName;
    std::u16string Password;
};

struct TLogoffInfo {
    bool Shared = false;
    bool ShowLogoffDialog = false;
};

// The folders in which a new message can be made, by their numbers in the requests.
enum TMapiFolderType : uint32_t {
    mftSentItems = 16,
    mftDrafts = 0x4000,
};

class TMapiSession {
public:
    TMapiSession();
    TMapiSession(const TMapiSession&) = delete;
    ~TMapiSession();

    TLogonInfo LogonInfo;
    TLogoffInfo LogoffInfo;
    std::u16string MAPIClient;  // empty: the default client

    // Loads the client's library and logs on in the mode of LogonInfo. A session already logged on is logged off
    // first.
    void Logon();

    // Harmless when not logged on. The client's library stays loaded while messages made in the session live.
    void Logoff() noexcept;

    bool Active() const;

    // Logged on through the system's mapi32.dll, which has no logon: the profile and its password are not used, and
    // the client logs on for each send itself.
    bool ThroughSystemLibrary() const;

    // The names of the profiles, joined by the delimiter; needs no logon (Extended MAPI).
    std::u16string GetProfiles(std::u16string_view delimiter);

    // A new message: in Extended mode in the default store, in Simple mode an outgoing mail.
    std::unique_ptr<TMapiMailMessage> CreateMessage(uint32_t folderType, uint32_t options);

    // Outlook's account manager for this session's profile (Extended mode, logged on).
    std::unique_ptr<TOlkAccountManager> AccountManager();

    // Flushes the spooler's queues: FLUSH_UPLOAD 2, FLUSH_DOWNLOAD 4, FLUSH_FORCE 8. A client without a spooler, or
    // one that is busy, has nothing to flush.
    void FlushQueues(uint32_t flags);

    // What an Extended MAPI logon holds, for the browsing; throws when the session is not so logged on.
    std::shared_ptr<TExtendedConnection> Connection() const { return Extended(); }

private:
    std::shared_ptr<TExtendedConnection> Extended() const;

    std::shared_ptr<TExtendedConnection> FExtended;
    std::shared_ptr<TSimpleConnection> FSimple;
};

}  // namespace orn::mapi
