#include "platform/runtime/win32.h"

#include "core/dll_info.h"
#include "platform/runtime/system.h"

// Supplied by the linker: the start of the module that this code is linked into.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace orn {

std::u16string GetModuleFilePath() { return ModuleFileName(reinterpret_cast<HMODULE>(&__ImageBase)); }

std::u16string GetModuleFileVersion() { return FileVersionText(GetModuleFilePath()); }

}  // namespace orn
