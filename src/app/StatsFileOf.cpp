// Apart from StatsRefresh.cpp: the window names the statistics file without linking the store
// (and with it Qt SQL and SQLite), which it loads with the statistics module at first use.
#include "StatsFile.h"
#include "StatsRefresh.h"

namespace kurz {

QString StatsFileOf(const QString& iniPath, const Login& login) {
    return StatsFileBeside(iniPath, login.host.host, login.host.folder);
}

} // namespace kurz
