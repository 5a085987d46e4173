/*
 * Runs the settings check as three named steps: log in, read and check the table, then ask the
 * resolver for the newest served code. SetupCheck holds the settings, table name and services by
 * reference for one run. It carries the newest served entry, and whether the table has entries,
 * from readTable to checkRedirect. CheckSetup runs it once. SetupCheckJob wraps it as a PublishRun
 * job, binding the run's hooks into the services. The free functions turn a web answer into a
 * fault text and the steps into a report and a message type.
 */
#include "SetupCheck.h"

#include "EntryRules.h"
#include "HostSetting.h"
#include "KurzError.h"
#include "LinkListJobs.h"
#include "ResolverCheck.h"
#include "SettingsFile.h"
#include "ShownText.h"
#include "TableCheck.h"
#include "TableEdit.h"
#include "TextLineList.h"
#include "WebSpace.h"

#include <QStringList>
#include <algorithm>

namespace kurz {

namespace {

using Outcome = CheckedStep::Outcome;

QString kindName(ConnectionKind kind) {
    switch (kind) {
    case ConnectionKind::ClassicFtp:
        return QStringLiteral("FTP, aktiv");
    case ConnectionKind::PassiveFtp:
        return QStringLiteral("FTP, passiv");
    case ConnectionKind::Ftpes:
        return QStringLiteral("FTPES");
    case ConnectionKind::Sftp:
        return QStringLiteral("SFTP");
    }
    // A value outside the four kinds gives empty text.
    return {};
}

// "im Ordner „web/k/“" or "im Anmeldeordner".
QString folderText(const HostSetting& host) {
    return host.folder.isEmpty() ? QStringLiteral("im Anmeldeordner")
                                 : QStringLiteral("im Ordner „%1“").arg(host.folder);
}

// The steps in their order; each one fills its own CheckedStep.
class SetupCheck {
  public:
    // The members are references, so a SetupCheck must not outlive its arguments; CheckSetup uses
    // a temporary that ends with the call.
    SetupCheck(const Settings& settings, const QString& tableName,
               const SetupCheckServices& services)
        : m_settings(settings), m_tableName(tableName), m_services(services) {}

    std::vector<CheckedStep> run() {
        // All three steps start as NotChecked, so any step never reached shows as "nicht geprüft".
        std::vector<CheckedStep> steps(3);
        steps[0].name = QStringLiteral("Anmeldung");
        steps[1].name = QStringLiteral("Link-Tabelle");
        steps[2].name = QStringLiteral("Weiterleitung");
        readTable(steps[0], steps[1]);
        // The redirect needs the table's newest entry, so it runs only when the table step passed.
        // After a failed login the table step is NotChecked, so this is skipped too.
        if (steps[1].outcome == Outcome::Passed) {
            checkRedirect(steps[2]);
        }
        return steps;
    }

  private:
    // Logs in and reads the table over one connection.
    void readTable(CheckedStep& login, CheckedStep& table) {
        HostSetting host;
        try {
            // The Host setting is parsed first, so a malformed one fails the login step without
            // any connection attempt.
            host = ParseHostSetting(m_settings.host);
        } catch (const KurzError& refused) {
            fail(login, refused.message());
            return;
        }
        std::unique_ptr<Remote> remote;
        try {
            remote = m_services.makeRemote(Login{host, m_settings.login, m_settings.password});
        } catch (const KurzError& failed) {
            fail(login, failed.message());
            return;
        }
        const RemoteConnection connection(*remote);
        try {
            remote->connect();
        } catch (const HostKeyChangedError& refused) {
            fail(login, refused.message());
            login.alarming = true;
            return;
        } catch (const KurzError& failed) {
            fail(login, failed.message());
            return;
        }
        // The login step passes only after connect succeeded; the table step stays NotChecked
        // until the download is judged.
        pass(login, QStringLiteral("Angemeldet als „%1“ bei %2 (%3).")
                        .arg(m_settings.login, host.host, kindName(host.kind)));
        QByteArray bytes;
        try {
            bytes = remote->download(m_tableName);
        } catch (const KurzError& failed) {
            fail(table, missingOrFailed(*remote, host, failed));
            return;
        }
        checkTable(table, bytes);
    }

    // The download's failure, or plainly that the table is not there.
    QString missingOrFailed(Remote& remote, const HostSetting& host, const KurzError& failed) {
        try {
            // A stamp that reports nothing means the table is absent, which gets its own hint
            // about the folder and the upload; if the stamp answers, the download's own error is
            // returned.
            if (!remote.stamp(m_tableName)) {
                return QStringLiteral("%1 gibt es %2 nicht. Stimmt der Ordner in der "
                                      "Host-Einstellung? Sonst laden Sie die %1 aus dem Ordner "
                                      "„server“ von kurz dorthin hoch.")
                    .arg(m_tableName, folderText(host));
            }
        } catch (const KurzError&) {
            // The stamp failed as well: the download's own words say more.
        }
        return failed.message();
    }

    void checkTable(CheckedStep& step, const QByteArray& bytes) {
        TextLineList table;
        try {
            // Both loading and CheckTable may throw; either one fails the step and leaves m_newest
            // and m_hasEntries at their defaults.
            table.loadFromBytes(bytes);
            CheckTable(bytes, table);
        } catch (const KurzError& refused) {
            fail(step, refused.message());
            return;
        }
        // A table whose entries the resolver does not serve still sets m_hasEntries, which picks
        // the first of the two texts in checkRedirect.
        const std::vector<TableEntryLine> entries = TableEntries(table);
        m_newest = newestServed(entries);
        m_hasEntries = !entries.empty();
        pass(step, QStringLiteral("%1 gelesen: %2, für den Server lesbar.")
                       .arg(m_tableName, LinkCountText(qsizetype(entries.size()))));
    }

    void checkRedirect(CheckedStep& step) {
        // Named even before the first link: every short link would be broken.
        if (const std::optional<QString> warning = BaseAddressEndWarning(m_settings.baseAddress)) {
            fail(step, *warning);
            return;
        }
        if (!m_newest) {
            // The step stays NotChecked but gets a detail; the report shows that detail instead of
            // "nicht geprüft.", and SetupCheckFailed does not count it.
            step.detail = (m_hasEntries ? QStringLiteral("Die %1 enthält keinen Link, auf den der "
                                                         "Server weiterleitet")
                                        : QStringLiteral("Die %1 enthält noch keinen Link"))
                              .arg(m_tableName) +
                          QStringLiteral("; die Weiterleitung lässt sich nach dem ersten "
                                         "Hochladen prüfen.");
            return;
        }
        // ResolverFault already turns refused settings and unanswered requests into fault text;
        // this catch covers other KurzErrors raised by the request.
        try {
            if (const std::optional<QString> fault =
                    ResolverFault(m_settings.baseAddress, m_newest->code, m_newest->link,
                                  m_services.requestWeb)) {
                fail(step, *fault);
                return;
            }
        } catch (const KurzError& failed) {
            fail(step, failed.message());
            return;
        }
        pass(step, QStringLiteral("„%1“ leitet auf „%2“ weiter.")
                       .arg(m_settings.baseAddress + m_newest->code, m_newest->link));
    }

    // The newest entry that the resolver redirects (a hand-written javascript: link it answers
    // with 404, which would say nothing about the base address).
    static std::optional<TableEntryLine> newestServed(const std::vector<TableEntryLine>& entries) {
        // The search walks from the end, so the last entry in the table is the newest. If entries
        // are a (https link) then b (javascript: link), CheckEntry refuses b and a is chosen.
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            try {
                CheckEntry(entry->code, entry->link);
                return *entry;
            } catch (const InvalidEntryError&) {
            }
        }
        return std::nullopt;
    }

    static void pass(CheckedStep& step, const QString& detail) {
        step.outcome = Outcome::Passed;
        step.detail = detail;
    }
    static void fail(CheckedStep& step, const QString& detail) {
        step.outcome = Outcome::Failed;
        step.detail = detail;
    }

    const Settings& m_settings;
    const QString& m_tableName;
    const SetupCheckServices& m_services;
    std::optional<TableEntryLine> m_newest;
    bool m_hasEntries = false;
};

} // namespace

std::vector<CheckedStep> CheckSetup(const Settings& settings, const QString& tableName,
                                    const SetupCheckServices& services) {
    return SetupCheck(settings, tableName, services).run();
}

PublishRun::Job SetupCheckJob(const WebSpaceServices& services, const Settings& settings,
                              const QString& tableName,
                              std::shared_ptr<std::vector<CheckedStep>> steps) {
    // Everything is captured by value, so the job can run on the worker after the caller has
    // returned.
    return [makeRemote = services.makeRemote, requestWeb = services.requestWeb, settings, tableName,
            steps = std::move(steps)](RemoteHooks hooks, const TableChangeEvents&) {
        // These lambdas capture hooks and makeRemote by reference; that holds only because
        // CheckSetup finishes before the job returns.
        const SetupCheckServices checkServices{
            .makeRemote = [&](const Login& login) { return makeRemote(login, hooks); },
            .requestWeb = [&](const QString& address) { return requestWeb(address, hooks); },
        };
        *steps = CheckSetup(settings, tableName, checkServices);
    };
}

std::optional<QString> RedirectFault(const WebAnswer& answer, const QString& address,
                                     const QString& link) {
    const QString status = QString::number(answer.status);
    if (IsRedirectStatus(answer.status)) {
        // The location must equal RedirectLocation(link) exactly, as text; any other target, even
        // one leading to the same page, is a fault.
        const QString expected = QString::fromLatin1(RedirectLocation(link));
        if (answer.location == expected) {
            return std::nullopt;
        }
        return QStringLiteral("„%1“ leitet auf „%2“ weiter statt auf „%3“. Gehört die "
                              "Basisadresse zum Ordner dieser Link-Tabelle?")
            .arg(address, ShownText(answer.location, 300), expected);
    }
    // Any answer that is not a redirect is a fault; the cases below only pick the most helpful
    // hint.
    switch (answer.status) {
    case 404:
        return QStringLiteral("„%1“ gibt es nicht (404). Stimmt die Basisadresse? Liegen "
                              "index.php, kurz-cache.php und .htaccess im Ordner der Link-Tabelle, "
                              "und ist mod_rewrite eingeschaltet?")
            .arg(address);
    case 401:
    case 403:
        return QStringLiteral("Der Webserver verweigert „%1“ (%2). Darf .htaccess in diesem "
                              "Ordner Einstellungen ändern (AllowOverride)?")
            .arg(address, status);
    case 500:
        return QStringLiteral("Der Webserver meldet für „%1“ einen Fehler (500). Kann PHP die "
                              "Link-Tabelle lesen? Mehr steht im Fehlerprotokoll des Webservers.")
            .arg(address);
    default:
        // A 2xx answer means a page was served, so the request never reached the resolver's
        // redirect.
        if (answer.status >= 200 && answer.status < 300) {
            return QStringLiteral("„%1“ zeigt eine Seite (%2) statt weiterzuleiten. Stimmt die "
                                  "Basisadresse? Liegt .htaccess im Ordner, und läuft dort PHP?")
                .arg(address, status);
        }
        return QStringLiteral("„%1“ antwortet mit dem Status %2 statt weiterzuleiten.")
            .arg(address, status);
    }
}

// Each step gives one line, marked ✓, ✗ or –, and the lines are joined by "\r\r" so that each step
// is a paragraph.
QString SetupCheckReport(const std::vector<CheckedStep>& steps) {
    QStringList lines;
    for (const CheckedStep& step : steps) {
        switch (step.outcome) {
        case Outcome::Passed:
            lines.append(QStringLiteral("✓ ") + step.name + QStringLiteral(": ") + step.detail);
            break;
        case Outcome::Failed:
            lines.append(QStringLiteral("✗ ") + step.name + QStringLiteral(": ") + step.detail);
            break;
        case Outcome::NotChecked:
            lines.append(QStringLiteral("– ") + step.name + QStringLiteral(": ") +
                         (step.detail.isEmpty() ? QStringLiteral("nicht geprüft.") : step.detail));
            break;
        }
    }
    return lines.join(QStringLiteral("\r\r"));
}

MessageType SetupCheckMessageType(const std::vector<CheckedStep>& steps) {
    // A changed host key takes precedence: one alarming step makes the whole box an error, even if
    // others only failed.
    if (std::any_of(steps.begin(), steps.end(),
                    [](const CheckedStep& step) { return step.alarming; })) {
        return MessageType::Error;
    }
    return SetupCheckFailed(steps) ? MessageType::Warning : MessageType::Information;
}

// NotChecked steps are not failures, so an empty table alone leaves the box as information.
bool SetupCheckFailed(const std::vector<CheckedStep>& steps) {
    return std::any_of(steps.begin(), steps.end(), [](const CheckedStep& step) {
        return step.outcome == CheckedStep::Outcome::Failed;
    });
}

} // namespace kurz
