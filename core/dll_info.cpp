#include "core/dll_info.h"

#include "platform/runtime/format.h"

namespace orn {

std::u16string TOrnMailDLLInfo::ToString() const {
    return Format(u"DLL-Version: %0:s\r\nSicherheitspaket-Version: %1:s\r\nRapware-Version: %2:s\r\n",
                  {FVersion, FSBVersion, FRWVersion});
}

std::u16string EasyMapiVersion() { return u"8.1.1.36"; }

}  // namespace orn
