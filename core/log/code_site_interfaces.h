// The interfaces shared with the logging module, slot for slot. Overloads are told apart by a suffix.
#pragma once

#include <cstdint>

#include "core/log/message_types.h"
#include "platform/runtime/host/interface.h"
#include "platform/runtime/host/values.h"

// Windows' macro of this name would rename the slots.
#undef SendMessage

namespace orn {

template <class Self>
struct TUnknownSlots {
    int32_t(ORN_CALL* QueryInterface)(Self*, const void* id, void** result);
    uint32_t(ORN_CALL* AddRef)(Self*);
    uint32_t(ORN_CALL* Release)(Self*);
};

// What the logger and the queue have in common.
constexpr TGuid IID_IOrnCodeSiteMessageMethodsInterface = {
    0xB8F1169C, 0xF752, 0x41F4, {0xB0, 0xC9, 0x12, 0x9C, 0xDC, 0xD3, 0xA9, 0x6F}};

template <class Self>
struct IOrnCodeSiteMessageMethodsInterface : TUnknownSlots<Self> {
    void(ORN_CALL* SendMessage)(Self*, TLogMessageType, OrnText);
    void(ORN_CALL* SendMessageFormat)(Self*, TLogMessageType, OrnText, const THostFormatArg*, int32_t high);
    void(ORN_CALL* SendException)(Self*, const THostException*);
    void(ORN_CALL* SendList)(Self*, TLogMessageType, OrnText intro, const THostList*);
    void(ORN_CALL* SendListNumbered)(Self*, TLogMessageType, OrnText intro, OrnText numerator, const THostList*);
    int32_t(ORN_CALL* GetVersion)(Self*);
};

constexpr TGuid IID_IOrnCodeSiteMessageQueueItemInterface = {
    0x9EDFFC82, 0x797F, 0x4509, {0x82, 0x61, 0x5D, 0xD7, 0xB1, 0xCC, 0xD1, 0xC9}};

struct IOrnCodeSiteMessageQueueItemInterface {
    using Self = IOrnCodeSiteMessageQueueItemInterface;
    struct TSlots : TUnknownSlots<Self> {
        TLogMessageType(ORN_CALL* GetMessageType)(Self*);
        OrnText*(ORN_CALL* GetText)(OrnText* result, Self*);
    };
    const TSlots* lpVtbl;
};

constexpr TGuid IID_IOrnCodeSiteMessageQueueInterface = {
    0x4FE9C0E9, 0x3C73, 0x4F8A, {0xBF, 0x5B, 0x3D, 0x59, 0xBD, 0x36, 0x09, 0xCD}};

struct IOrnCodeSiteMessageQueueInterface {
    using Self = IOrnCodeSiteMessageQueueInterface;
    struct TSlots : IOrnCodeSiteMessageMethodsInterface<Self> {
        const THostList*(ORN_CALL* GetItems)(Self*);
        OrnText*(ORN_CALL* GetName)(OrnText* result, Self*);
        void(ORN_CALL* SetName)(Self*, OrnText);
        void(ORN_CALL* Clear)(Self*);
    };
    const TSlots* lpVtbl;
};

constexpr TGuid IID_IOrnCodeSiteInterface = {
    0x6093A1A0, 0xEA8D, 0x4834, {0x80, 0x81, 0x12, 0x92, 0xF6, 0xA6, 0x9F, 0xAF}};

struct IOrnCodeSiteInterface {
    using Self = IOrnCodeSiteInterface;
    struct TSlots : IOrnCodeSiteMessageMethodsInterface<Self> {
        uint8_t(ORN_CALL* GetActive)(Self*);
        uint8_t(ORN_CALL* GetInstalled)(Self*);
        void(ORN_CALL* GetModuleName)(OrnText* result, Self*);
        void(ORN_CALL* EnterChapter)(Self*, OrnText name);
        void(ORN_CALL* EnterChapterMethod)(Self*, OrnText className, OrnText methodName);
        void(ORN_CALL* EnterChapterFormat)(Self*, OrnText, const THostFormatArg*, int32_t high);
        void(ORN_CALL* LeaveChapter)(Self*, OrnText name);
        void(ORN_CALL* LeaveChapterMethod)(Self*, OrnText className, OrnText methodName);
        void(ORN_CALL* LeaveChapterFormat)(Self*, OrnText, const THostFormatArg*, int32_t high);
        void(ORN_CALL* SendExceptionObject)(Self*, const THostException*, bool raise);
        void(ORN_CALL* SendExceptionText)(Self*, OrnText, bool raise);
        void(ORN_CALL* SendExceptionFormat)(Self*, OrnText, const THostFormatArg*, int32_t high, bool raise);
        void(ORN_CALL* SendMessageQueueTyped)(Self*, TLogMessageType, IOrnCodeSiteMessageQueueInterface*);
        void(ORN_CALL* SendMessageQueue)(Self*, IOrnCodeSiteMessageQueueInterface*);
        void(ORN_CALL* StartInFolder)(Self*, OrnText filePath, OrnText moduleName);
        void(ORN_CALL* Start)(Self*, OrnText moduleName);
        void(ORN_CALL* Stop)(Self*);
    };
    const TSlots* lpVtbl;
};

// The module's export "GetCodeSiteInterface".
using TOrnCodeSiteInterfaceDLLProc = void(ORN_CALL*)(IOrnCodeSiteInterface** result);

}  // namespace orn
