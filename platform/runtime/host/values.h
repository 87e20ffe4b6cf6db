// Format arguments, lists and exception objects in the binary form of the hosts' run-time library. Ours are lent for
// the length of a call; theirs are only read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/format.h"
#include "platform/runtime/host/classes.h"
#include "platform/runtime/host/text.h"
#include "platform/runtime/list.h"

namespace orn {

// One element of an open array of format arguments, which travels as its first element and the index of its last.
using THostFormatArg = OrnFormatArg;

// The hosts' layouts, which only the 32-bit build shares with them.
static_assert(sizeof(void*) != 4 || (sizeof(OrnFormatArg) == 8 && offsetof(OrnFormatArg, Type) == 4));
static_assert(sizeof(void*) != 4 || (offsetof(OrnList, Count) == 4 && offsetof(OrnList, Items) == 8));
static_assert(sizeof(void*) != 4 || (offsetof(OrnException, Message) == 4 && offsetof(OrnException, ErrorCode) == 24 &&
                                     sizeof(OrnException) == 32));
static_assert(sizeof(void*) != 4 || (sizeof(OrnClass) == 88 && offsetof(OrnClass, ClassName) == 88 - 56 &&
                                     offsetof(OrnClass, Equals) == 88 - 44 && offsetof(OrnClass, ToString) == 88 - 36));
static_assert(sizeof(void*) != 4 ||
              (sizeof(THostLentObject<OrnList>) == 16 && sizeof(THostLentObject<OrnException>) == 36));
static_assert(sizeof(OrnTextHeader) == 12);

class THostFormatArgs {
public:
    explicit THostFormatArgs(TFormatArgs args);

    const THostFormatArg* First() const { return FArgs.data(); }
    int32_t High() const { return static_cast<int32_t>(FArgs.size()) - 1; }

private:
    std::vector<THostText> FTexts;
    std::vector<THostFormatArg> FArgs;
};

// Throws EConvertError for an argument that is neither an integer nor a UTF-16 text.
std::vector<TFormatArg> ReadFormatArgs(const THostFormatArg* first, int32_t high);

// A generic list. `Items` is a dynamic array: its reference count and its length lie before the first element.
using THostList = OrnList;

// Holds a THostList of borrowed pointers at a fixed address. `itemType` names the type of the items for the list's
// class, as the hosts' run time spells it.
class THostListStorage {
public:
    explicit THostListStorage(std::string_view itemType);
    THostListStorage(const THostListStorage&) = delete;

    void Add(const void* item);
    void Clear();
    const THostList* List() const { return &FObject.Object; }

private:
    void Publish();

    THostLentObject<THostList> FObject;
    std::vector<const void*> FArray;
};

class THostTextList {
public:
    explicit THostTextList(const TTextList& items);

    const THostList* List() const { return FStorage.List(); }

private:
    std::vector<THostText> FTexts;
    THostListStorage FStorage{"System.string"};
};

// A null list is empty.
TTextList ReadTextList(const THostList* list);

// An exception in the hosts' layout, of the class that the error names, with the codes that it carries. The base
// exception's further fields (help context, inner exception, stack information) are empty.
class THostException {
public:
    explicit THostException(const std::exception& error);
    THostException(const THostException&) = delete;

    const OrnException* Object() const { return &FObject.Object; }

private:
    THostText FMessage;
    // Without the two codes, the lock word lies where ErrorCode would, which stays 0.
    THostLentObject<OrnException> FObject{};
};

}  // namespace orn
