#pragma once

#include <memory>
#include <string>

namespace orn {

// The answer of GetDLLInfo.
struct TOrnMailDLLInfo {
    std::unique_ptr<TOrnMailDLLInfo> Clone() const { return std::make_unique<TOrnMailDLLInfo>(*this); }
    std::u16string ToString() const;

    static void Members(auto& self, auto&& member) {
        member("FSBVersion", self.FSBVersion);
        member("FVersion", self.FVersion);
        member("FRWVersion", self.FRWVersion);
    }

    std::u16string FSBVersion = u"0.0.0.0";
    std::u16string FVersion = u"0.0.0.0";
    std::u16string FRWVersion = u"0.0.0.0";
};

// The version of the MAPI layer that hosts are told and bridge servers must have.
std::u16string EasyMapiVersion();

// Path and file version of this library itself, not of the host. Failures throw EOSError.
std::u16string GetModuleFilePath();
std::u16string GetModuleFileVersion();

}  // namespace orn
