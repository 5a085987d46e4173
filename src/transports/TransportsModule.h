#pragma once

#include "PasswordStore.h"
#include "WebSpace.h"

#include <memory>

namespace kurz {

// What the module kurz-transports.so holds: everything that needs libcurl, OpenSSL, libssh2 or
// QtKeychain. The program loads it when the user first asks for the web space or the keyring
// (LoadTransports), so that its start maps the window without them. The module is built from the
// same sources as the program and only ever loaded by it, so C++ types cross the border.
struct Transports {
    // ProgramWebSpace: the publishing module's Remotes and web request.
    WebSpaceServices (*webSpace)(const QString& iniPath, const RemoteOptions& options);
    // The desktop's keyring (SecretServiceStore).
    std::unique_ptr<PasswordStore> (*keyring)();
};

// The module's one exported symbol.
inline constexpr const char* TransportsEntry = "kurz_transports";
using TransportsEntryFunction = const Transports* (*)();

// The module's file name.
inline constexpr const char* TransportsModuleName = "kurz-transports.so";

} // namespace kurz
