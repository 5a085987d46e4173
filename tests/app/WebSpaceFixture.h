#pragma once

#include "FakeWebSpace.h"
#include "WebSpace.h"

#include <QCoreApplication>
#include <QThread>

namespace kurz::test {

// The base address of the tests' short links, and a table with two entries the resolver serves.
inline const QString TestBase = QStringLiteral("https://k.example.de/");
inline const QByteArray TwoLinkTable("<?php\r\n"
                                     "$conf['a1'] = \"https://a.example.de/\";\r\n"
                                     "$conf['b2'] = \"https://b.example.de/\";\r\n"
                                     "?>\r\n");

// The services of every job against the web space over a FakeWebSpace, as the window and the
// command line get them from ProgramWebSpace; the lock waits briefly, so that a test of a taken
// lock ends soon.
class WebSpaceFixture {
  public:
    WebSpaceServices services() {
        WebSpaceServices services;
        services.makeRemote = [this](const Login& login, RemoteHooks hooks) {
            return web.open(login, std::move(hooks));
        };
        services.requestWeb = [this](const QString& address, const RemoteHooks& hooks) {
            return web.resolve(address, hooks);
        };
        services.tableChange.lockWait = std::chrono::milliseconds(200);
        services.tableChange.lockRetry = std::chrono::milliseconds(20);
        return services;
    }
    static Login login() {
        Login login;
        login.username = QStringLiteral("webuser");
        login.password = QStringLiteral("geheim");
        return login;
    }
    static bool onMainThread() {
        return QThread::currentThread() == QCoreApplication::instance()->thread();
    }

    FakeWebSpace web;
};

} // namespace kurz::test
