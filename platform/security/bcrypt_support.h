// What the users of Windows' BCrypt share.
#pragma once

#include "platform/runtime/win32.h"

#include <bcrypt.h>

#include "platform/runtime/format.h"
#include "platform/security/error.h"

namespace orn {

inline void CheckBCrypt(NTSTATUS status) {
    if (status < 0) throw ESecurityPackError(Format(u"Cryptographic operation failed (0x%.8x)", {status}), status);
}

// BCrypt asks for writable bytes even where it only reads.
inline UCHAR* BCryptBytes(std::string_view bytes) { return reinterpret_cast<UCHAR*>(const_cast<char*>(bytes.data())); }

inline void CloseBCryptAlgorithm(BCRYPT_ALG_HANDLE algorithm) { BCryptCloseAlgorithmProvider(algorithm, 0); }

inline TOwned<BCRYPT_ALG_HANDLE, CloseBCryptAlgorithm> OpenBCryptAlgorithm(const wchar_t* name, ULONG flags = 0) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    CheckBCrypt(BCryptOpenAlgorithmProvider(&algorithm, name, nullptr, flags));
    return TOwned<BCRYPT_ALG_HANDLE, CloseBCryptAlgorithm>(algorithm);
}

}  // namespace orn
