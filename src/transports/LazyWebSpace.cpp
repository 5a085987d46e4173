/*
 * Returns web-space services whose two functions load the transports module on first use. Both
 * share one LoadedWebSpace, whose get() loads under a mutex and keeps the module's services for
 * all later calls.
 */
#include "LazyWebSpace.h"

#include "TransportsLoader.h"

#include <mutex>

namespace kurz {

namespace {

// The web space of the module, made once by whichever job comes first (jobs run on workers).
class LoadedWebSpace {
  public:
    LoadedWebSpace(const QString& programFile, const QString& iniPath, const RemoteOptions& options)
        : m_programFile(programFile), m_iniPath(iniPath), m_options(options) {}

    const WebSpaceServices& get() {
        // The lock lets concurrent first calls from worker threads load only once. m_services
        // stays empty when LoadTransports throws, so the next job tries again.
        const std::lock_guard lock(m_mutex);
        if (!m_services) {
            m_services = LoadTransports(m_programFile).webSpace(m_iniPath, m_options);
        }
        return *m_services;
    }

  private:
    const QString m_programFile;
    const QString m_iniPath;
    const RemoteOptions m_options;
    std::mutex m_mutex;
    std::optional<WebSpaceServices> m_services;
};

} // namespace

WebSpaceServices LazyWebSpace(const QString& programFile, const QString& iniPath,
                              const RemoteOptions& options) {
    // Shared by both lambdas, so every copy of the returned services uses the one load.
    auto loaded = std::make_shared<LoadedWebSpace>(programFile, iniPath, options);
    return WebSpaceServices{
        .makeRemote =
            [loaded](const Login& login, RemoteHooks hooks) {
                return loaded->get().makeRemote(login, hooks);
            },
        .requestWeb =
            [loaded](const QString& address, const RemoteHooks& hooks) {
                return loaded->get().requestWeb(address, hooks);
            },
        .tableChange = {},
    };
}

} // namespace kurz
