#include "mapi/records.h"

#include "core/log/logging.h"
#include "platform/runtime/format.h"

namespace orn {

std::u16string TOrnMAPIAccount::ToString() const {
    return Format(u"Displayname: %0:s\r\n", {FDisplayName}) + Format(u"ProfileName: %0:s\r\n", {FProfileName}) +
           Format(u"Adress: %0:s\r\n", {FEMailAdress}) + Format(u"IsExchange: %0:s\r\n", {JaNein(FIsExchange)}) +
           Format(u"Standard: %0:s\r\n", {JaNein(FStandard)}) + Format(u"AccountType: %0:s", {FAccountType});
}

std::u16string TOrnMAPIVersion::ToString() const {
    return Format(u"Bitness: %0:s\r\n", {FBitness}) + Format(u"MAPI-DLL-Pfad: %0:s\r\n", {FMAPI_DLL}) +
           Format(u"Installationsmodus: %0:s\r\n", {FMode}) + Format(u"Version: %0:s\r\n", {FVersion}) +
           Format(u"Versions-Nr.: %0:s\r\n", {FVersionNr}) +
           Format(u"Extended.Modus: %0:s\r\n", {JaNein(FIsExtendedMapi)});
}

}  // namespace orn
