// The browsing entry object handed out by GetMapiInterface, and the browsing session it gives out: one pooled
// Extended MAPI session that the host configures, logs on and off, and takes the table of message stores from.
// Windows only.
#pragma once

#include "core/log/logging.h"
#include "mapi/browse/host_values.h"
#include "mapi/rapware_manager.h"
#include "platform/mapi/browse.h"

namespace orn {

class TOrnMAPISessionController : public TInterfacedObject<TOrnMAPISessionController, OrnMapiSession>,
                                  TLoggedClass<u"TOrnMAPISessionController"> {
public:
    static const OrnMapiSessionVtbl MethodTable;
    static constexpr TGuid InterfaceIds[] = {
        {0x77573778, 0x79EE, 0x49D7, {0xA7, 0xC8, 0xD1, 0x0B, 0x68, 0x95, 0xE1, 0x17}}};

    TOrnMAPISessionController();
    ~TOrnMAPISessionController();

    bool GetActive();
    std::u16string GetClientName();
    std::u16string GetProfileName();
    bool GetUseExtended();
    bool Logoff();
    bool Logon();
    uint64_t RegisterProp(std::u16string_view APropName, const OrnVariant& APropID, uint32_t APropType, bool ANamed,
                          OrnGuid APropSet);
    void SetClientName(std::u16string_view value);
    void SetProfileName(std::u16string_view value);
    void SetUseExtended(bool value);
    bool CompareEntryIDs(const OrnVariant& AEntryID1, const OrnVariant& AEntryID2);
    bool GetLogonInfo_ShowPasswordDialog();
    bool GetLogonInfo_ShowLogonDialog();
    bool GetLogonInfo_ProfileRequired();
    TRef<OrnMapiMessageTable> GetMessageTable();
    void SetLogonInfo_ShowPasswordDialog(bool value);
    void SetLogonInfo_ShowLogonDialog(bool value);
    void SetLogonInfo_ProfileRequired(bool value);
    TRef<OrnMapiContent> ConvertOLEOutlookObject(void* AObj);

    const TMapiSessionRef& Session() const { return FSession; }

private:
    // Logs an active session off before a logon setting changes.
    void LogoffIfActive();
    template <class Value>
    Value ReadSetting(std::u16string_view method, std::u16string_view label, Value neutral, auto&& read);
    void WriteSetting(std::u16string_view method, std::u16string_view label, bool logoffFirst, auto&& write);

    TMapiSessionRef FSession;
};

class TOrnMAPIController : public TInterfacedObject<TOrnMAPIController, OrnMapiInterface>,
                           TLoggedClass<u"TOrnMAPIController"> {
public:
    static const OrnMapiInterfaceVtbl MethodTable;
    static constexpr TGuid InterfaceIds[] = {
        {0x505C0DA7, 0xA2BB, 0x4216, {0xBC, 0x14, 0xA9, 0x59, 0x1B, 0xEE, 0x35, 0x1C}}};

    TOrnMAPIController();
    ~TOrnMAPIController();

    std::u16string GetRWVersion();
    TRef<OrnMapiSession> GetSession();

private:
    TRef<OrnMapiSession> FSession;
};

// The property key of a registered property, and the property it names. Keys below 2^32 are MAPI tags.
struct TPropertyKey {
    ULONG Tag = 0;
    std::optional<mapi::TNamedProp> Named;
};
TPropertyKey ResolvePropertyKey(uint64_t key);

}  // namespace orn
