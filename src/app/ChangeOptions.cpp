// The options of every change of a remote table. Apart from ProgramWebSpace (WebSpace.cpp), so
// that the window, which reaches the publishing module's transfers only through the transports
// module, does not link them.
#include "HistoryKeeper.h"
#include "WebSpace.h"

namespace kurz {

TableHistory HistoryOf(const QString& iniPath, const Login& login, const QString& tableName) {
    return TableHistory(
        iniPath, WebSpaceKey(login.username, login.host.authority(), login.host.folder, tableName));
}

TableChangeOptions ChangeOptionsFor(const WebSpaceServices& services, const QString& iniPath,
                                    const Login& login, const QString& tableName) {
    TableChangeOptions options = services.tableChange;
    options.tableName = tableName;
    if (!iniPath.isEmpty()) {
        options.keep = KeepInHistory(HistoryOf(iniPath, login, tableName));
    }
    return options;
}

} // namespace kurz
