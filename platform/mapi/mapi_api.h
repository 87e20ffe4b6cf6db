// What the system's MAPI headers leave out: the wide Simple MAPI forms, the MIME converter, Outlook's account
// manager, and the entry points of a client's library as function types. Windows only.
#pragma once

#include "platform/runtime/win32.h"

#include <mapiutil.h>
#include <mapix.h>
#include <objbase.h>

#include <cstdint>

namespace orn::mapi {

// ---- Simple MAPI, wide form: the layout of the ANSI structures with UTF-16 texts ----

struct MapiRecipDescW {
    ULONG ulReserved;
    ULONG ulRecipClass;
    const wchar_t* lpszName;
    const wchar_t* lpszAddress;
    ULONG ulEIDSize;
    void* lpEntryID;
};

struct MapiFileDescW {
    ULONG ulReserved;
    ULONG flFlags;
    ULONG nPosition;
    const wchar_t* lpszPathName;
    const wchar_t* lpszFileName;
    void* lpFileType;
};

struct MapiMessageW {
    ULONG ulReserved;
    const wchar_t* lpszSubject;
    const wchar_t* lpszNoteText;
    const wchar_t* lpszMessageType;
    const wchar_t* lpszDateReceived;
    const wchar_t* lpszConversationID;
    ULONG flFlags;
    MapiRecipDescW* lpOriginator;
    ULONG nRecipCount;
    MapiRecipDescW* lpRecips;
    ULONG nFileCount;
    MapiFileDescW* lpFiles;
};

static_assert(sizeof(MapiMessageW) == 48 && sizeof(MapiRecipDescW) == 24 && sizeof(MapiFileDescW) == 24);

// Simple MAPI's results are plain numbers, not HRESULTs.
enum : ULONG {
    kSimpleSuccess = 0,
    kSimpleUserAbort = 1,
    kSimpleNotSupported = 26,
    kSimpleUnicodeNotSupported = 27,
};

constexpr ULONG kSimpleLogonUI = 0x1;
constexpr ULONG kSimpleNewSession = 0x2;
constexpr ULONG kSimpleDialog = 0x8;
constexpr ULONG kSimpleReceiptRequested = 0x2;

using MAPILogonFunc = ULONG(WINAPI*)(ULONG_PTR, LPSTR, LPSTR, FLAGS, ULONG, LHANDLE*);
using MAPILogoffFunc = ULONG(WINAPI*)(LHANDLE, ULONG_PTR, FLAGS, ULONG);
using MAPISendMailWFunc = ULONG(WINAPI*)(LHANDLE, ULONG_PTR, MapiMessageW*, FLAGS, ULONG);
using MAPISendMailAFunc = ULONG(WINAPI*)(LHANDLE, ULONG_PTR, void*, FLAGS, ULONG);

// ---- Extended MAPI entry points ----

using MAPIInitializeFunc = HRESULT(WINAPI*)(void*);
using MAPIUninitializeFunc = void(WINAPI*)();
using MAPILogonExFunc = HRESULT(WINAPI*)(ULONG_PTR, LPTSTR, LPTSTR, ULONG, LPMAPISESSION*);
using MAPIAdminProfilesFunc = HRESULT(WINAPI*)(ULONG, LPPROFADMIN*);
using MAPIAllocateBufferFunc = SCODE(WINAPI*)(ULONG, void**);
using MAPIAllocateMoreFunc = SCODE(WINAPI*)(ULONG, void*, void**);
using MAPIFreeBufferFunc = ULONG(WINAPI*)(void*);
using FGetComponentPathFunc = BOOL(WINAPI*)(LPCSTR, LPSTR, LPSTR, DWORD, BOOL);

// ---- The MIME converter ----

// {4E3A7680-B77A-11D0-9DA5-00C04FD65685}
constexpr CLSID CLSID_ConverterSession = {0x4E3A7680, 0xB77A, 0x11D0, {0x9D, 0xA5, 0x00, 0xC0, 0x4F, 0xD6, 0x56, 0x85}};
// {4B401570-B77B-11D0-9DA5-00C04FD65685}
constexpr IID IID_ConverterSession = {0x4B401570, 0xB77B, 0x11D0, {0x9D, 0xA5, 0x00, 0xC0, 0x4F, 0xD6, 0x56, 0x85}};

constexpr ULONG CCSF_SMTP = 0x2;
constexpr ULONG CCSF_NOHEADERS = 0x4;
constexpr ULONG CCSF_INCLUDE_BCC = 0x20;

// Slots 5, 8, 9, 10 and 13 are placeholders that must never be called.
struct IConverterSession : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetAdrBook(LPADRBOOK pab) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEncoding(ULONG et) = 0;
    virtual HRESULT STDMETHODCALLTYPE Placeholder5() = 0;
    virtual HRESULT STDMETHODCALLTYPE MIMEToMAPI(IStream* stream, LPMESSAGE message, LPCSTR folder, ULONG flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE MAPIToMIMEStm(LPMESSAGE message, IStream* stream, ULONG flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Placeholder8() = 0;
    virtual HRESULT STDMETHODCALLTYPE Placeholder9() = 0;
    virtual HRESULT STDMETHODCALLTYPE Placeholder10() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTextWrapping(BOOL wrap, ULONG width) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSaveFormat(ULONG format) = 0;
    virtual HRESULT STDMETHODCALLTYPE Placeholder13() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCharset(BOOL apply, void* charset, ULONG applyType) = 0;
};

// The converter's own answer for a conversion that did not happen whole.
constexpr HRESULT MAPI_W_PARTIAL_COMPLETION_CODE = 0x00040680;

// ---- Outlook's account manager ----

constexpr GUID OlkGuid(DWORD first) {
    return {first, 0xB0D6, 0x11D2, {0x8C, 0x3B, 0x00, 0x10, 0x4B, 0x2A, 0x66, 0x76}};
}
constexpr GUID OlkIid(DWORD first) { return {first, 0xAF41, 0x11D2, {0x8C, 0x3B, 0x00, 0x10, 0x4B, 0x2A, 0x66, 0x76}}; }

constexpr CLSID CLSID_OlkAccountManager = OlkGuid(0xED475410);
constexpr CLSID CLSID_OlkMail = OlkGuid(0xED475418);
constexpr IID IID_IOlkAccountHelper = OlkIid(0x9240A6CB);
constexpr IID IID_IOlkAccountManager = OlkIid(0x9240A6CD);
constexpr IID IID_IOlkAccount = OlkIid(0x9240A6D2);

constexpr DWORD ACCT_INIT_NOSYNCH_MAPI_ACCTS = 0x1;
constexpr HRESULT E_ACCT_NOT_FOUND = static_cast<HRESULT>(0x800C8101);

constexpr DWORD PROP_ACCT_ID = 0x00010003;
constexpr DWORD PROP_ACCT_NAME = 0x0002001F;
constexpr DWORD PROP_ACCT_STAMP = 0x000D001F;
constexpr DWORD PROP_ACCT_SEND_STAMP = 0x000E001F;
constexpr DWORD PROP_ACCT_IS_EXCH = 0x00140003;

// 12 bytes: the type, then a DWORD, a wide text or a byte count with its data behind it.
struct ACCT_VARIANT {
    DWORD dwType;
    union {
        DWORD dw;
        wchar_t* pwsz;
        struct {
            DWORD cb;
            BYTE* pb;
        } bin;
    } Val;
};
static_assert(sizeof(ACCT_VARIANT) == 12);

struct IOlkErrorUnknown : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetLastError(HRESULT hr, wchar_t** message) = 0;
};

struct IOlkEnum : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNext(IUnknown** next) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(DWORD count) = 0;
};

struct IOlkAccount : IOlkErrorUnknown {
    virtual HRESULT STDMETHODCALLTYPE Placeholder4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Placeholder5() = 0;
    virtual HRESULT STDMETHODCALLTYPE Placeholder6() = 0;
    virtual HRESULT STDMETHODCALLTYPE Placeholder7() = 0;
    virtual HRESULT STDMETHODCALLTYPE Placeholder8() = 0;
    virtual HRESULT STDMETHODCALLTYPE Placeholder9() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAccountInfo(CLSID* type, DWORD* count, CLSID** categories) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProp(DWORD tag, ACCT_VARIANT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProp(DWORD tag, ACCT_VARIANT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Placeholder13() = 0;
    virtual HRESULT STDMETHODCALLTYPE Placeholder14() = 0;
    virtual HRESULT STDMETHODCALLTYPE Placeholder15() = 0;
    virtual HRESULT STDMETHODCALLTYPE FreeMemory(BYTE* memory) = 0;
    virtual HRESULT STDMETHODCALLTYPE Placeholder17() = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveChanges(DWORD flags) = 0;
};

// Written by the caller of the manager.
struct IOlkAccountHelper : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Placeholder1(void* unused) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIdentity(wchar_t* identity, DWORD* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMapiSession(IUnknown** session) = 0;
    virtual HRESULT STDMETHODCALLTYPE HandsOffSession() = 0;
};

struct IOlkAccountManager : IOlkErrorUnknown {
    virtual HRESULT STDMETHODCALLTYPE Init(IOlkAccountHelper* helper, DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE DisplayAccountList(HWND window, DWORD flags, const wchar_t* title, DWORD count,
                                                         const CLSID* hidden, const CLSID* categories) = 0;
    virtual HRESULT STDMETHODCALLTYPE Placeholder6() = 0;
    virtual HRESULT STDMETHODCALLTYPE Placeholder7() = 0;
    virtual HRESULT STDMETHODCALLTYPE Placeholder8() = 0;
    virtual HRESULT STDMETHODCALLTYPE Placeholder9() = 0;
    virtual HRESULT STDMETHODCALLTYPE Placeholder10() = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAccount(DWORD tag, ACCT_VARIANT* value, IOlkAccount** account) = 0;
    virtual HRESULT STDMETHODCALLTYPE Placeholder12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Placeholder13() = 0;
    virtual HRESULT STDMETHODCALLTYPE Placeholder14() = 0;
    virtual HRESULT STDMETHODCALLTYPE DeleteAccount(DWORD id) = 0;
    virtual HRESULT STDMETHODCALLTYPE Placeholder16() = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveChanges(DWORD id, DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOrder(const CLSID* category, DWORD* count, DWORD** ids) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOrder(const CLSID* category, DWORD count, DWORD* ids) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumerateAccounts(const CLSID* category, const CLSID* type, DWORD flags,
                                                        IOlkEnum** accounts) = 0;
    virtual HRESULT STDMETHODCALLTYPE Placeholder21() = 0;
    virtual HRESULT STDMETHODCALLTYPE Placeholder22() = 0;
    virtual HRESULT STDMETHODCALLTYPE FreeMemory(BYTE* memory) = 0;
};

// ---- Message properties that the system's headers lack ----

constexpr ULONG PR_PRIMARY_SEND_ACCT_W = 0x0E28001F;
constexpr ULONG PR_NEXT_SEND_ACCT_W = 0x0E29001F;
// {00062008-0000-0000-C000-000000000046}
constexpr GUID PSETID_Common = {0x00062008, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr LONG kLidInternetAccountName = 0x8580;
constexpr LONG kLidInternetAccountStamp = 0x8581;

constexpr ULONG PR_IPM_DRAFTS_ENTRYID_ = 0x36D70102;
constexpr ULONG MAPI_SPOOLER_ = 37;

}  // namespace orn::mapi
