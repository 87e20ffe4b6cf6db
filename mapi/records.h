// The records with which the MAPI query and registration exports travel. Plain values; absent JSON members keep the
// defaults below.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "mail/mail_types.h"

namespace orn {

enum TMapiBitness : uint8_t { mapi_x86, mapi_x64 };

constexpr auto EnumNames(TMapiBitness) { return std::array{"mapi_x86", "mapi_x64"}; }

// The request of the client, version and account queries.
struct TOrnMailClientSimpleRequestInfo {
    std::unique_ptr<TOrnMailClientSimpleRequestInfo> Clone() const {
        return std::make_unique<TOrnMailClientSimpleRequestInfo>(*this);
    }

    static void Members(auto& self, auto&& member) {
        member("FClientName", self.FClientName);
        member("FProtocolKind", self.FProtocolKind);
        member("FProfileName", self.FProfileName);
    }

    std::u16string FClientName;                  // as the system lists it: "Microsoft Outlook"
    TMailProtocolType FProtocolKind = ums_None;  // ums_Extended asks for Extended MAPI clients
    std::u16string FProfileName;
};

// One Outlook account of a profile.
struct TOrnMAPIAccount {
    std::unique_ptr<TOrnMAPIAccount> Clone() const { return std::make_unique<TOrnMAPIAccount>(*this); }

    // Six labelled lines; the last has no line end.
    std::u16string ToString() const;

    static void Members(auto& self, auto&& member) {
        member("FAccountType", self.FAccountType);
        member("FDisplayName", self.FDisplayName);
        member("FEMailAdress", self.FEMailAdress);
        member("FStandard", self.FStandard);
        member("FIsExchange", self.FIsExchange);
        member("FProfileName", self.FProfileName);
    }

    std::u16string FAccountType;
    std::u16string FDisplayName;
    std::u16string FEMailAdress;
    bool FStandard = false;  // the account that the manager lists first
    bool FIsExchange = false;
    std::u16string FProfileName;
};

// What a host of one bitness needs to reach MAPI of the other, and what is installed.
struct TOrnMapiRWEasyMapi {
    std::unique_ptr<TOrnMapiRWEasyMapi> Clone() const { return std::make_unique<TOrnMapiRWEasyMapi>(*this); }

    static void Members(auto& self, auto&& member) {
        member("FServerBitness", self.FServerBitness);
        member("FClientBitness", self.FClientBitness);
        member("FComServerRequired", self.FComServerRequired);
        member("FRWEasyServerVersion", self.FRWEasyServerVersion);
        member("FComServerInstalled", self.FComServerInstalled);
        member("FRWEasyClientVersion", self.FRWEasyClientVersion);
        member("FRWEasyServerUpdateRequired", self.FRWEasyServerUpdateRequired);
    }

    TMapiBitness FServerBitness = mapi_x86;
    TMapiBitness FClientBitness = mapi_x86;
    bool FComServerRequired = false;
    std::u16string FRWEasyServerVersion = u"0.0.0.0";
    bool FComServerInstalled = false;
    std::u16string FRWEasyClientVersion = u"0.0.0.0";
    bool FRWEasyServerUpdateRequired = false;
};

// Display texts of a MAPI or Outlook installation.
struct TOrnMAPIVersion {
    std::unique_ptr<TOrnMAPIVersion> Clone() const { return std::make_unique<TOrnMAPIVersion>(*this); }

    // Six labelled lines, each with its line end.
    std::u16string ToString() const;

    static void Members(auto& self, auto&& member) {
        member("FBitness", self.FBitness);
        member("FMAPI_DLL", self.FMAPI_DLL);
        member("FMode", self.FMode);
        member("FVersion", self.FVersion);
        member("FVersionNr", self.FVersionNr);
        member("FIsExtendedMapi", self.FIsExtendedMapi);
    }

    std::u16string FBitness;
    std::u16string FMAPI_DLL;
    std::u16string FMode;
    std::u16string FVersion;
    std::u16string FVersionNr;
    bool FIsExtendedMapi = false;
};

// The request to register the bridge servers of a folder.
struct TOrnMAPIRegisterComServerRequest {
    std::unique_ptr<TOrnMAPIRegisterComServerRequest> Clone() const {
        return std::make_unique<TOrnMAPIRegisterComServerRequest>(*this);
    }

    static void Members(auto& self, auto&& member) {
        member("FBitness", self.FBitness);
        member("FFilepath", self.FFilepath);
        member("FValidateAdminRights", self.FValidateAdminRights);
    }

    int32_t FBitness = 32;  // 32 or 64
    std::u16string FFilepath;
    bool FValidateAdminRights = true;
};

}  // namespace orn
