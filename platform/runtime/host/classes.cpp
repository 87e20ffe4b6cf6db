#include "platform/runtime/host/classes.h"

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/runtime/host/interface.h"

namespace orn {
namespace {

// Equals, GetHashCode and SafeCallException answer as the base object class does.
uint8_t ORN_REGISTER SameObject(const void* self, const void* other) { return self == other; }

int32_t ORN_REGISTER AddressHash(const void* self) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(self)); }

int32_t ORN_REGISTER UnexpectedSafeCall(const void*, const void*, const void*) {
    return static_cast<int32_t>(0x8000FFFF);
}

void ORN_REGISTER ClassNameText(const void* self, OrnText* result) {
    StoreResult(result, [&] {
        const uint8_t* name = ORN_CLASS_OF(self)->ClassName;
        return std::u16string(name + 1, name + 1 + name[0]);
    });
}

void ORN_REGISTER MessageText(const void* self, OrnText* result) {
    StoreResult(result, [&] { return ViewOf(static_cast<const OrnException*>(self)->Message); });
}

// The module owns none of these objects: it may neither make, destroy nor free one, nor dispatch messages to it.
void ORN_REGISTER Ignore(const void*) {}
void ORN_REGISTER IgnoreMessage(const void*, void*) {}
void ORN_REGISTER IgnoreDestroy(const void*, int8_t) {}
void* ORN_REGISTER NoInstance(const void*) { return nullptr; }

void ORN_REGISTER IgnoreRaising(const OrnException*, void*) {}
const OrnException* ORN_REGISTER ItselfAsBase(const OrnException* self) { return self; }

// Every size counts the lock word at the object's end: the base object class has its class pointer and that word.
constexpr int32_t kObjectSize = sizeof(THostLentObject<const void*>);
constexpr int32_t kListSize = sizeof(THostLentObject<OrnList>);
constexpr int32_t kExceptionSize = offsetof(OrnException, ErrorCode) + sizeof(void*);
constexpr int32_t kExceptionWithCodesSize = sizeof(THostLentObject<OrnException>);

// A class record, the virtual methods of its own after it, and the name it points to.
struct TClassRecord {
    OrnExceptionClass Class{};
    uint8_t Name[256]{};

    TClassRecord(std::string_view name, const TClassRecord* parent, int32_t size, bool exception) {
        OrnClass& base = Class.Base;
        base.SelfPointer = Table();
        Name[0] = static_cast<uint8_t>(name.copy(reinterpret_cast<char*>(Name + 1), sizeof Name - 1));
        base.ClassName = Name;
        base.InstanceSize = size;
        base.Parent = parent ? &parent->Class.Base.SelfPointer : nullptr;
        base.Equals = SameObject;
        base.GetHashCode = AddressHash;
        base.ToString = exception ? MessageText : ClassNameText;
        base.SafeCallException = UnexpectedSafeCall;
        base.AfterConstruction = Ignore;
        base.BeforeDestruction = Ignore;
        base.Dispatch = IgnoreMessage;
        base.DefaultHandler = IgnoreMessage;
        base.NewInstance = NoInstance;
        base.FreeInstance = Ignore;
        base.Destroy = IgnoreDestroy;
        if (exception) {
            Class.RaisingException = IgnoreRaising;
            Class.GetBaseException = ItselfAsBase;
        }
    }

    const void* Table() const { return &Class.Base + 1; }
};

// Records never move, and live as long as the library: a module may compare classes by their address.
class TClassTable {
public:
    const TClassRecord& Object() {
        return Find("TObject", [](std::string_view name) {
            return std::make_unique<TClassRecord>(name, nullptr, kObjectSize, false);
        });
    }

    template <class Make>
    const TClassRecord& Find(std::string_view name, Make&& make) {
        const std::lock_guard lock(FLock);
        auto found = FRecords.find(name);
        if (found == FRecords.end()) found = FRecords.emplace(std::string(name), make(name)).first;
        return *found->second;
    }

private:
    std::mutex FLock;
    std::map<std::string, std::unique_ptr<TClassRecord>, std::less<>> FRecords;
};

TClassTable& Classes() {
    static TClassTable table;
    return table;
}

const TClassRecord& ExceptionRecord(const TExceptionClass& error) {
    TClassTable& table = Classes();
    const TClassRecord& parent = error.Parent ? ExceptionRecord(*error.Parent) : table.Object();
    const int32_t size = error.WithCodes ? kExceptionWithCodesSize : kExceptionSize;
    return table.Find(error.Name,
                      [&](std::string_view name) { return std::make_unique<TClassRecord>(name, &parent, size, true); });
}

}  // namespace

const void* HostListClass(std::string_view itemType) {
    TClassTable& table = Classes();
    const std::string type(itemType);
    const TClassRecord& object = table.Object();
    const TClassRecord& enumerable = table.Find("TEnumerable<" + type + ">", [&](std::string_view name) {
        return std::make_unique<TClassRecord>(name, &object, kObjectSize, false);
    });
    return table
        .Find(
            "TList<" + type + ">",
            [&](std::string_view name) { return std::make_unique<TClassRecord>(name, &enumerable, kListSize, false); })
        .Table();
}

const void* HostExceptionClass(const TExceptionClass& error) { return ExceptionRecord(error).Table(); }

}  // namespace orn
