// Classes in the hosts' 32-bit layout, for the lists and exception objects that we lend to the logging module. A
// module of the hosts' compiler reads their names, sizes and parents before the virtual table, and may call the base
// object class's virtual methods on any object; each of those answers as that class does or does nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "ornmail.h"
#include "platform/runtime/exception.h"

namespace orn {

// An object that we lend in the hosts' layout: its fields, and after them the word in which the hosts' run time keeps
// an object's lock, null since nobody locks it. Its class's InstanceSize counts that word.
template <class Fields>
struct THostLentObject {
    Fields Object;
    const void* Lock;
};

// The virtual table of a list class whose items are `itemType`: "TList<itemType>" < "TEnumerable<itemType>" <
// "TObject". Made on first use and kept until the library is unloaded, like every class here.
const void* HostListClass(std::string_view itemType);

// The virtual table of an exception class, its parents made along with it.
const void* HostExceptionClass(const TExceptionClass& error);

}  // namespace orn
