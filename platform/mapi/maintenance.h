// Changes to the system around the client: the registry repair of a Click-to-Run Outlook and the registration of
// bridge servers. Both need administrator rights; failures throw.
#pragma once

#include <string>
#include <string_view>

namespace orn::mapi {

// A Click-to-Run Outlook registers its MIME converter (and its account manager) only in its own virtual registry.
// Copies those class keys into the machine's registry, replacing what is there when `overwrite`. Answers how many
// classes were copied: 0 when there is no Click-to-Run Outlook or nothing to copy.
int FixClickToRunRegistry(bool overwrite);

// The servers that the bridge of this library's version may register, by their file names.
inline constexpr char16_t kBridgeServer32[] = u"RwEasyMAPI32.exe";
inline constexpr char16_t kBridgeServer64[] = u"RwEasyMAPI64.exe";

// Runs each bridge server in the folder (trailing delimiter) first with /unregserver, then with /regserver, by its
// full path and without a shell. Throws, and runs nothing, when the folder holds no server, or one whose file version
// is not `version`; throws when a registration does not end with exit code 0.
void RegisterBridgeServers(const std::u16string& folder, std::u16string_view version);

}  // namespace orn::mapi
