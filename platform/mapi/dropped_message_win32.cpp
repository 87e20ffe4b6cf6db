// The structured storage of an Outlook item dragged onto the host, opened as a message of its own.
#include <objidl.h>

#include "platform/mapi/browse.h"
#include "platform/mapi/connection.h"
#include "platform/mapi/error.h"
#include "platform/mapi/session.h"

namespace orn::mapi {
namespace {

// The client reads a message file's storage only when it is read-only, or writable and transacted. A data object
// may hand out a writable storage in direct mode, and that one is read from a transacted copy in memory.
TComPtr<IStorage> ReadableStorage(IStorage& storage) {
    STATSTG stat{};
    Check(storage.Stat(&stat, STATFLAG_NONAME), u"IStorage.Stat");
    if (!(stat.grfMode & (STGM_WRITE | STGM_READWRITE)) || (stat.grfMode & STGM_TRANSACTED)) {
        storage.AddRef();
        return TComPtr<IStorage>(&storage);
    }
    TComPtr<ILockBytes> bytes;
    Check(CreateILockBytesOnHGlobal(nullptr, TRUE, bytes.Put()), u"CreateILockBytesOnHGlobal");
    TComPtr<IStorage> copy;
    Check(StgCreateDocfileOnILockBytes(
              bytes.Get(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, 0, copy.Put()),
          u"StgCreateDocfileOnILockBytes");
    Check(storage.CopyTo(0, nullptr, nullptr, copy.Get()), u"IStorage.CopyTo");
    return copy;
}

}  // namespace

std::shared_ptr<TMapiMessage> OpenDroppedMessage(TMapiSession& session, IStorage& storage) {
    const auto connection = session.Connection();
    using TOpenIMsgOnIStg = SCODE(WINAPI*)(void*, MAPIAllocateBufferFunc, MAPIAllocateMoreFunc, MAPIFreeBufferFunc,
                                           IMalloc*, void*, IStorage*, void*, ULONG, ULONG, IMessage**);
    using TGetDefaultMalloc = IMalloc*(WINAPI*)();
    const TMapiLibrary& library = *connection->Library;
    // The system's dispatcher offers this function without forwarding it; only the client's own library has it.
    const auto open = library.Need<TOpenIMsgOnIStg>("OpenIMsgOnIStg@44", "OpenIMsgOnIStg");
    const auto defaultMalloc = library.Need<TGetDefaultMalloc>("MAPIGetDefaultMalloc@0", "MAPIGetDefaultMalloc");
    auto readable = std::make_shared<TComPtr<IStorage>>(ReadableStorage(storage));
    TComPtr<IMessage> message;
    Check(open(nullptr, library.AllocateBuffer(), library.AllocateMore(), library.FreeBuffer(), defaultMalloc(),
               nullptr, readable->Get(), nullptr, 0, 0, message.Put()),
          u"OpenIMsgOnIStg");
    // The message goes before the storage it reads from.
    return std::make_shared<TMapiMessage>(std::move(readable), connection, std::move(message));
}

}  // namespace orn::mapi
