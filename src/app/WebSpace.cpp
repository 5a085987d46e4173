#include "WebSpace.h"

#include "HistoryKeeper.h"
#include "HostSetting.h"
#include "Settings.h"
#include "UserFiles.h"

namespace kurz {

WebSpaceServices ProgramWebSpace(const QString& iniPath, const RemoteOptions& remoteOptions) {
    // Trusted certificates and host keys live beside the kurz.ini in use.
    RemoteOptions options = remoteOptions;
    if (options.knownHostsFile.isEmpty()) {
        options.knownHostsFile = KnownHostsFileBeside(iniPath);
    }
    if (options.userKnownHostsFile.isEmpty()) {
        options.userKnownHostsFile = OpenSshKnownHostsFile();
    }
    return WebSpaceServices{
        .makeRemote = [options](const Login& login,
                                RemoteHooks hooks) { return MakeRemote(login, options, hooks); },
        .requestWeb =
            [options](const QString& address, const RemoteHooks& hooks) {
                return RequestWebAddress(address, options, hooks);
            },
        .tableChange = {},
    };
}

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

Login LoginOf(const Settings& settings) {
    return Login{ParseHostSetting(settings.host), settings.login, settings.password};
}

} // namespace kurz
