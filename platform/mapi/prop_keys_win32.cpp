// The registry of named properties behind the hosts' property keys.
#include <mutex>
#include <vector>

#include "platform/mapi/browse.h"
#include "platform/mapi/error.h"
#include "platform/runtime/global.h"

namespace orn::mapi {
namespace {

struct TNamedRegistry {
    std::mutex Lock;
    std::vector<TNamedProp> Entries;
};

constinit TLibraryGlobal<TNamedRegistry> GNamedRegistry;

}  // namespace

uint64_t RegisterNamedProp(const TNamedProp& named) {
    TNamedRegistry& registry = GNamedRegistry.Get();
    const std::scoped_lock lock(registry.Lock);
    // The same property registered again keeps its number, so a host that registers on every logon does not grow
    // the registry.
    size_t number = 0;
    while (number < registry.Entries.size()) {
        const TNamedProp& known = registry.Entries[number];
        ++number;
        if (IsEqualGUID(known.Set, named.Set) && known.Id == named.Id && known.Name == named.Name &&
            known.Type == named.Type)
            return (uint64_t{number} << 32) | PROP_TAG(named.Type, 0);
    }
    if (registry.Entries.size() >= UINT32_MAX) throw EMapiError(u"Es sind zu viele Eigenschaften registriert.");
    registry.Entries.push_back(named);
    return (uint64_t{registry.Entries.size()} << 32) | PROP_TAG(named.Type, 0);
}

TPropKey ResolvePropKey(uint64_t key) {
    TPropKey resolved;
    resolved.Tag = static_cast<ULONG>(key);
    const auto number = static_cast<uint32_t>(key >> 32);
    if (number == 0) return resolved;
    TNamedRegistry* registry = GNamedRegistry.Existing();
    if (!registry) throw EMapiError(u"Der Eigenschafts-Schlüssel ist nicht registriert.");
    const std::scoped_lock lock(registry->Lock);
    if (number > registry->Entries.size()) throw EMapiError(u"Der Eigenschafts-Schlüssel ist nicht registriert.");
    resolved.Named = registry->Entries[number - 1];
    return resolved;
}

void ReleaseNamedProps() noexcept { GNamedRegistry.Release(); }

}  // namespace orn::mapi
