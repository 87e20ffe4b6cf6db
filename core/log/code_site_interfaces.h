// The interfaces shared with the logging module. Their binary form is declared in ornmail.h; this names them for the
// library's own code.
#pragma once

#include "core/log/message_types.h"
#include "platform/runtime/host/interface.h"
#include "platform/runtime/host/values.h"

// Windows' macro of this name would rename the slots.
#undef SendMessage

namespace orn {

constexpr TGuid IID_IOrnCodeSiteMessageMethodsInterface = ORN_IID_IOrnCodeSiteMessageMethodsInterface;
constexpr TGuid IID_IOrnCodeSiteMessageQueueItemInterface = ORN_IID_IOrnCodeSiteMessageQueueItemInterface;
constexpr TGuid IID_IOrnCodeSiteMessageQueueInterface = ORN_IID_IOrnCodeSiteMessageQueueInterface;
constexpr TGuid IID_IOrnCodeSiteInterface = ORN_IID_IOrnCodeSiteInterface;

using TOrnCodeSiteInterfaceDLLProc = OrnGetCodeSiteInterfaceProc;

}  // namespace orn
