// The MAPI interface IDs of the stand-in's objects, defined once.
#include <windows.h>

#include <initguid.h>

#define USES_IID_IMAPIProp
#define USES_IID_IMAPIContainer
#define USES_IID_IMAPIFolder
#define USES_IID_IMsgStore
#define USES_IID_IMessage
#define USES_IID_IMAPITable
#define USES_IID_IProfAdmin
#define USES_IID_IProfSect
#define USES_IID_IMAPIStatus
#define USES_IID_IAddrBook
#define USES_IID_IMAPISession
#include <mapiguid.h>
