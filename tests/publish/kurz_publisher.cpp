// A publisher for the tests that run several at once: publishes new entries through MakeRemote
// and ChangeRemoteTable, as the window does, without a window. Not installed.
//
//   kurz_publisher --host HOST --user NAME --prefix P --count N [options]
//   password in the environment variable KURZ_PUBLISH_PASSWORD
//
// Publishes the codes P0 … P<N-1>, each with the link https://example.org/<code>.
// Options: --wait-ms, --retry-ms, --stale-ms (the lock's times), --no-lock (no lock and no check
// of the table before the replace: shows what they prevent), --hold (stops inside the first
// change, after the lock is taken, until killed), --cancel (cancels in the first change, after
// the lock is taken), --known-hosts FILE, --ca FILE, --trust (answers trust questions with
// "Vertrauen").
//
// Writes one line per event to stdout: "NOTE <text>", "HOLDING", "PUBLISHED <code>", and on a
// failure "FAILED <step number> <message>" (then exit code 1).
#include "KurzError.h"
#include "Remote.h"
#include "RemoteTable.h"
#include "TableEntry.h"
#include "TextLineList.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QThread>
#include <cstdio>

namespace {

void say(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

std::chrono::milliseconds milliseconds(const QCommandLineParser& parser, const QString& name,
                                       std::chrono::milliseconds fallback) {
    return parser.isSet(name) ? std::chrono::milliseconds(parser.value(name).toLongLong())
                              : fallback;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    for (const char* name : {"host", "user", "prefix", "count", "wait-ms", "retry-ms", "stale-ms",
                             "known-hosts", "ca"}) {
        parser.addOption({QString::fromLatin1(name), QString(), QStringLiteral("value")});
    }
    for (const char* name : {"no-lock", "hold", "cancel", "trust"}) {
        parser.addOption({QString::fromLatin1(name), QString()});
    }
    parser.process(app);

    try {
        kurz::Login login;
        login.host = kurz::ParseHostSetting(parser.value("host"));
        login.username = parser.value("user");
        login.password = qEnvironmentVariable("KURZ_PUBLISH_PASSWORD");
        kurz::RemoteOptions remoteOptions;
        remoteOptions.knownHostsFile = parser.value("known-hosts");
        remoteOptions.caFile = parser.value("ca");
        kurz::RemoteHooks hooks;
        const bool trust = parser.isSet("trust");
        hooks.askTrust = [trust](const kurz::TrustQuestion&) { return trust; };
        const std::unique_ptr<kurz::Remote> remote = kurz::MakeRemote(login, remoteOptions, hooks);

        kurz::TableChangeOptions options;
        options.lockWait = milliseconds(parser, "wait-ms", options.lockWait);
        options.lockRetry = milliseconds(parser, "retry-ms", options.lockRetry);
        options.staleAge = milliseconds(parser, "stale-ms", options.staleAge);
        options.useLock = options.checkUnchanged = !parser.isSet("no-lock");
        options.cancelled = hooks.cancelled;
        kurz::TableChangeEvents events;
        events.note = [](const QString& note) { say(QStringLiteral("NOTE ") + note); };

        bool hold = parser.isSet("hold");
        const bool cancel = parser.isSet("cancel");
        const int count = parser.value("count").toInt();
        for (int i = 0; i < count; ++i) {
            const QString code = parser.value("prefix") + QString::number(i);
            const QString line =
                kurz::BuildTableLine(code, QStringLiteral("https://example.org/") + code);
            kurz::ChangeRemoteTable(
                *remote,
                [&](const QByteArray&, kurz::TextLineList& table) {
                    if (hold) {
                        say(QStringLiteral("HOLDING"));
                        QThread::sleep(60); // killed long before; bounded all the same
                        hold = false;
                    }
                    if (cancel) {
                        hooks.cancelled->store(true); // as the window's button does
                    }
                    kurz::InsertEntry(table, line);
                },
                events, options);
            say(QStringLiteral("PUBLISHED ") + code);
        }
    } catch (const kurz::RemoteTableError& error) {
        say(QStringLiteral("FAILED %1 %2").arg(int(error.step())).arg(error.message()));
        return 1;
    } catch (const kurz::KurzError& error) {
        say(QStringLiteral("FAILED - ") + error.message());
        return 1;
    } catch (const kurz::PublishCancelled&) {
        say(QStringLiteral("FAILED - cancelled"));
        return 1;
    }
    return 0;
}
