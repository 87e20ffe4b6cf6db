// The MAPI interface IDs that no system library holds are defined here, once.
#include "platform/runtime/win32.h"

#include <initguid.h>

#define USES_IID_IMAPIStatus
#define USES_IID_IMessage
#define USES_IID_IMAPIFolder
#define USES_IID_IMsgStore
#define USES_IID_IMAPITable
#define USES_IID_IMAPISession
#define USES_IID_IAddrBook
#define USES_IID_IProfSect
#define USES_IID_IAttachment
#include <mapiguid.h>
