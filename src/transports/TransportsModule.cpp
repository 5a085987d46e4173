// The entry of kurz-transports.so (see TransportsModule.h).
#include "TransportsModule.h"

#include "SecretServiceStore.h"

namespace {

// Each call makes a new SecretServiceStore, owned by the caller.
std::unique_ptr<kurz::PasswordStore> makeKeyring() {
    return std::make_unique<kurz::SecretServiceStore>();
}

// Static, so the pointer the entry returns stays valid as long as the module is loaded.
const kurz::Transports Module{
    .webSpace = &kurz::ProgramWebSpace,
    .keyring = &makeKeyring,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const kurz::Transports* kurz_transports() {
    return &Module;
}
