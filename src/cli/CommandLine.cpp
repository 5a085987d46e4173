/*
 * Carries out one parsed CliRequest: run dispatches on the command, and most commands load the
 * settings and open the web space. openWebSpace wraps the remote factory so that every connection
 * shares the m_refused flag. Network work runs as a PublishRun job through runJob, which lets
 * Ctrl+C cancel it. Results go to stdout and messages to stderr, each flushed at once. Every
 * exception ends in failed, which prints it and turns it, together with any refused server, into
 * the exit status. stats without --refresh, trust --list and trust --remove read only local files.
 */
#include "CommandLine.h"

#include "AppErrors.h"
#include "AskOnThread.h"
#include "CliErrors.h"
#include "CliKeyring.h"
#include "ClickTexts.h"
#include "DeletedLinks.h"
#include "EntryRules.h"
#include "ErrorReport.h"
#include "ExitStatus.h"
#include "HandlerGuard.h"
#include "HistoryListing.h"
#include "HostSetting.h"
#include "InterruptWatch.h"
#include "LinkCsv.h"
#include "OptionsFile.h"
#include "PasswordStore.h"
#include "PrivateFile.h"
#include "PublishFlow.h"
#include "RemoteLinkTable.h"
#include "ResolverCheck.h"
#include "SetupCheck.h"
#include "ShortCode.h"
#include "SshTrust.h"
#include "StatsCsv.h"
#include "StatsRefresh.h"
#include "StatsStore.h"
#include "TableCheck.h"
#include "TableEdit.h"
#include "TerminalText.h"
#include "TerminalTrust.h"
#include "TextLineList.h"
#include "TrustStore.h"
#include "UserFiles.h"
#include "WatchedRemote.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimeZone>
#include <algorithm>
#include <cstdio>
#include <tuple>
#include <unistd.h>

namespace kurz {

namespace {

// The remote file name of the link table, passed to every job and table setup that reads or
// changes it.
const QString TableName = QStringLiteral("config.php");

// Writes the text's UTF-8 bytes as they are, while printError passes its message through
// TerminalLines first.
void printOut(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void printError(const QString& message) {
    std::fputs(TerminalLines(message).toUtf8().constData(), stderr);
    std::fflush(stderr);
}

// Whether a trust key ("ftpes://name:21", "sftp://[::1]:2222") belongs to host as the user names
// it: the whole key, "name:port", or the name alone (an IPv6 address with or without brackets).
bool namesServer(const QString& trustKey, const QString& host) {
    // A host given with a scheme must match the whole trust key, ignoring case.
    if (host.contains(QStringLiteral("://"))) {
        return trustKey.compare(host, Qt::CaseInsensitive) == 0;
    }
    const QString authority = trustKey.section(QStringLiteral("://"), 1);
    if (authority.compare(host, Qt::CaseInsensitive) == 0) {
        return true;
    }
    QString name = authority.left(authority.lastIndexOf(QLatin1Char(':')));
    QString given = host;
    for (QString* text : {&name, &given}) {
        if (text->startsWith(QLatin1Char('[')) && text->endsWith(QLatin1Char(']'))) {
            *text = text->mid(1, text->size() - 2);
        }
    }
    return !name.isEmpty() && name.compare(given, Qt::CaseInsensitive) == 0;
}

// How a stored key is shown: an SSH key by its OpenSSH fingerprint, a certificate by its key pin.
QString shownKey(const TrustedKey& key) {
    // A certificate pin is shown as stored. Any other key value is base64 that is decoded before
    // SshFingerprint formats it.
    if (key.type == u"tls-spki-sha256") {
        return QStringLiteral("Zertifikat, Schlüssel-Pin sha256//%1").arg(TerminalField(key.value));
    }
    return QStringLiteral("%1 %2").arg(
        TerminalField(key.type), SshFingerprint(QByteArray::fromBase64(key.value.toLatin1())));
}

// Whether failure is the resolver's wrong answer after a change that is up.
bool IsResolverFault(std::exception_ptr failure) {
    // Rethrowing is the way to test the exception's type; any other failure, including a
    // non-standard one, counts as not a resolver fault.
    try {
        std::rethrow_exception(failure);
    } catch (const ResolverFaultError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The days "stats CODE" shows, up to today (UTC, as the logs count).
constexpr int StatsDays = 90;
// The referring sites "stats CODE" shows.
constexpr int StatsReferrers = 10;

// The most clicked first: people, then robots, then the code.
void sortByPeople(std::vector<CodeTotals>& totals) {
    // Sorts by people and then robots in descending order, because a and b swap places in the
    // first two tuple members, and breaks ties by code in ascending order. Example: x with 5
    // people and 0 robots, and y with 5 and 2, give y first because it has more robots.
    std::stable_sort(totals.begin(), totals.end(), [](const CodeTotals& a, const CodeTotals& b) {
        return std::tie(b.people, b.robots, a.code) < std::tie(a.people, a.robots, b.code);
    });
}

// Tab-separated rows with a header line; each code goes through TerminalField before it is
// printed.
QString codeTotalsText(const std::vector<CodeTotals>& totals) {
    QString text = QStringLiteral("Code\tKlicks\tRoboter\tLetzter Klick\n");
    for (const CodeTotals& code : totals) {
        text += TerminalField(code.code) + QLatin1Char('\t') + GermanCount(code.people) +
                QLatin1Char('\t') + GermanCount(code.robots) + QLatin1Char('\t') +
                GermanClickHour(code.lastClick) + QLatin1Char('\n');
    }
    return text;
}

// The last click is added only when its time is valid. It is followed by a per-day table and then
// a referrer table, each with its own header.
QString codeStatsText(const CodeTotals& totals, const std::vector<DayClicks>& days,
                      const std::vector<ReferrerClicks>& referrers) {
    QString text = QStringLiteral("%1: %2 Klicks, %3 von Robotern")
                       .arg(TerminalField(totals.code), GermanCount(totals.people),
                            GermanCount(totals.robots));
    if (totals.lastClick.isValid()) {
        text += QStringLiteral(", letzter Klick %1").arg(GermanClickHour(totals.lastClick));
    }
    text += QStringLiteral("\n\nTag\tKlicks\tRoboter\n");
    for (const DayClicks& day : days) {
        text += day.day.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('\t') +
                GermanCount(day.people) + QLatin1Char('\t') + GermanCount(day.robots) +
                QLatin1Char('\n');
    }
    text += QStringLiteral("\nVerweisende Seiten\tKlicks\tRoboter\n");
    for (const ReferrerClicks& referrer : referrers) {
        text += TerminalField(referrer.host) + QLatin1Char('\t') + GermanCount(referrer.people) +
                QLatin1Char('\t') + GermanCount(referrer.robots) + QLatin1Char('\n');
    }
    return text;
}

// Used for the CSV bytes of stats, which are written raw without any text conversion.
void writeOut(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace

// keyring and interrupt are kept as references, so both must outlive this object.
CommandLine::CommandLine(QString iniPath, CliKeyring& keyring, InterruptWatch& interrupt)
    : m_iniPath(std::move(iniPath)), m_keyring(keyring), m_interrupt(interrupt) {}

// Any exception from a command, including settings and trust errors, becomes failed's status. The
// last return is reached only for a command value the switch does not list.
int CommandLine::run(const CliRequest& request) {
    using Command = CliRequest::Command;
    try {
        switch (request.command) {
        case Command::Help:
            printOut(CliHelpText(m_iniPath));
            return Done;
        case Command::Version:
            printOut(QStringLiteral("kurz-cli %1\n").arg(QStringLiteral(KURZ_VERSION)));
            return Done;
        case Command::Publish:
            return publish(request);
        case Command::Check:
            return check();
        case Command::List:
            return list(request.csv);
        case Command::Delete:
        case Command::SetTarget:
            return changeEntry(request);
        case Command::History:
            return history();
        case Command::Restore:
            return restore(request.code);
        case Command::Stats:
            return stats(request);
        case Command::Trust:
            return trust(request.fingerprint);
        case Command::TrustList:
            return trustList();
        case Command::TrustRemove:
            return trustRemove(request.host);
        }
    } catch (...) {
        return failed(std::current_exception());
    }
    return Failed;
}

// A cancelled publish prints only "Abgebrochen."; any other failure prints its message ending with
// a full stop. refused is true if a watched connection set m_refused or the given prompt refused a
// server. ExitStatusOf then weighs that together with the failure.
int CommandLine::failed(std::exception_ptr failure, const TerminalTrust* trust) {
    try {
        std::rethrow_exception(failure);
    } catch (const PublishCancelled&) {
        printError(QStringLiteral("Abgebrochen."));
    } catch (...) {
        printError(WithFullStop(FailureMessage(std::current_exception())));
    }
    const bool refused = *m_refused || (trust && trust->refused());
    return ExitStatusOf(failure, refused);
}

QString CommandLine::trustFile() const {
    return KnownHostsFileBeside(m_iniPath);
}

// A missing configuration becomes a SettingsMissingError that names the ini file and points to the
// window's settings.
Settings CommandLine::loadSettings(PasswordStore& passwords) const {
    try {
        return LoadWebSpaceSettings(m_iniPath, passwords);
    } catch (const NoSettingsError&) {
        throw SettingsMissingError(
            QStringLiteral("Bitte eine Konfiguration anlegen! In „%1“ stehen keine Einstellungen. "
                           "Legen Sie sie im Fenster von kurz unter „Konfiguration“ an.")
                .arg(m_iniPath));
    }
}

CommandLine::WebSpace CommandLine::openWebSpace() {
    const Settings settings = loadSettings(m_keyring);
    // unavailable() is non-empty only if the keyring was asked and refused. So an empty password
    // in that case could not have come from the keyring, and the message gives the keyring's
    // reason.
    if (settings.password.isEmpty() && !m_keyring.unavailable().isEmpty()) {
        throw SettingsMissingError(
            QStringLiteral("In „%1“ steht kein Passwort, und der Schlüsselbund ist nicht "
                           "erreichbar: %2 kurz-cli liest das Passwort dann nur aus der kurz.ini: "
                           "Speichern Sie die Einstellungen im Fenster ohne „Passwort im "
                           "Schlüsselbund speichern“.")
                .arg(m_iniPath, m_keyring.unavailable()));
    }
    // A trust file others may have written is refused before any connection, whatever the kind
    // (a host key callback could only fail the connection).
    if (QFileInfo::exists(trustFile())) {
        CheckPrivateFile(trustFile(), PrivateFileUse::Read);
    }
    WebSpaceServices services = ProgramWebSpace(m_iniPath);
    // Every remote the services make is wrapped in a WatchedRemote that shares m_refused, which
    // failed later reads as the refusal flag.
    services.makeRemote = [makeRemote = services.makeRemote,
                           refused = m_refused](const Login& login, RemoteHooks hooks) {
        return std::unique_ptr<Remote>(
            std::make_unique<WatchedRemote>(makeRemote(login, std::move(hooks)), refused));
    };
    return WebSpace{settings, std::move(services)};
}

bool CommandLine::checkRedirect() const {
    return LoadKurzOptions(OptionsFileBeside(m_iniPath)).checkRedirect;
}

std::exception_ptr CommandLine::runJob(PublishRun::Job job, TerminalTrust& trust,
                                       const std::function<void()>& cancelToo) {
    // Notes reach stderr only when it is a terminal, so redirected output does not get them.
    const bool terminal = ::isatty(STDERR_FILENO);
    PublishRun run(std::move(job),
                   PublishReports{
                       .step = {},
                       // Waiting for another upload, a stale lock removed: for a person only.
                       .note =
                           [terminal](const QString& note) {
                               if (terminal) {
                                   printError(note);
                               }
                           },
                       .progress = {},
                       .askTrust = [&trust](const TrustQuestion& q) { return trust.ask(q); },
                       .tableUp = {},
                   });
    // Ctrl+C cancels the run and, when cancelToo is given, the table as well. The handler is
    // cleared after wait because it holds run by reference, and run dies when this method returns.
    m_interrupt.onInterrupt([&run, cancelToo] {
        run.cancel();
        if (cancelToo) {
            cancelToo();
        }
    });
    const std::exception_ptr failure = run.wait();
    m_interrupt.onInterrupt({});
    return failure;
}

int CommandLine::publish(const CliRequest& request) {
    // An empty code is made from the current local time, as the header describes for publish.
    const QString code =
        request.code.isEmpty()
            ? MakeShortCode(LocalTimeReading::fromDateTime(QDateTime::currentDateTime()))
            : request.code;
    // Checked before the settings load or any connection, so a bad code or link is refused without
    // touching the network.
    CheckEntry(code, request.link);
    const bool verify = checkRedirect();
    const WebSpace space = openWebSpace();
    auto result = std::make_shared<PublishResult>();
    // Refuse mode: an unknown server is not asked about at the terminal.
    TerminalTrust trust(TerminalTrust::Mode::Refuse, {});
    const std::exception_ptr failure =
        runJob(PublishJob(space.services,
                          PublishRequest{.iniPath = m_iniPath,
                                         .login = LoginOf(space.settings),
                                         .tableName = TableName,
                                         .baseAddress = space.settings.baseAddress,
                                         .code = code,
                                         .link = request.link,
                                         .checkRedirect = verify},
                          result),
               trust);
    if (failure) {
        // The window's words; where they leave out the reason (a failed upload), it follows.
        const FailedPublish shown = DescribeFailedPublish(failure);
        const QString reason = FailureMessage(failure);
        // A cancelled publish is skipped here because failed prints "Abgebrochen." itself.
        if (shown.shown != FailedPublish::Shown::Cancelled && !shown.text.contains(reason)) {
            printError(shown.text);
        }
        return failed(failure, &trust);
    }
    // The short link is printed even with a resolver fault, since the change is already up; the
    // fault only turns the status into Refused.
    printOut(space.settings.baseAddress + code + QLatin1Char('\n'));
    if (result->resolverFault) {
        printError(ResolverWarning(*result->resolverFault, OptionsFileBeside(m_iniPath)));
        return Refused;
    }
    return Done;
}

int CommandLine::check() {
    const WebSpace space = openWebSpace();
    auto steps = std::make_shared<std::vector<CheckedStep>>();
    TerminalTrust trust(TerminalTrust::Mode::Refuse, {});
    const std::exception_ptr failure =
        runJob(SetupCheckJob(space.services, space.settings, TableName, steps), trust);
    if (failure) {
        return failed(failure, &trust);
    }
    printOut(TerminalLines(SetupCheckReport(*steps)));
    // The report is printed in any case, and a failed step makes the status Refused instead of
    // Done.
    return SetupCheckFailed(*steps) ? Refused : Done;
}

// Trust questions from the table's side are handed over to m_mainThread through AskOnThreadOf,
// together with the cancelled flag. The trailing () opens the table at once.
std::shared_ptr<LinkTable> CommandLine::openTable(const WebSpace& space, bool verify,
                                                  TerminalTrust& trust) {
    return RemoteLinkTableOpener(
        space.services,
        LinkTableSetup{.iniPath = m_iniPath,
                       .login = LoginOf(space.settings),
                       .tableName = TableName,
                       .baseAddress = space.settings.baseAddress,
                       .checkRedirect = verify,
                       .optionsFile = OptionsFileBeside(m_iniPath)},
        [this, &trust](const TrustQuestion& q, std::shared_ptr<const std::atomic<bool>> cancelled) {
            return AskOnThreadOf(
                &m_mainThread, [&trust, q] { return trust.ask(q); }, cancelled);
        })();
}

// On failure, status receives failed's exit status and nullopt is returned; every caller returns
// that status unchanged.
std::optional<QByteArray> CommandLine::download(const std::shared_ptr<LinkTable>& table,
                                                TerminalTrust& trust, int& status) {
    auto bytes = std::make_shared<QByteArray>();
    const std::exception_ptr failure = runJob(
        [table, bytes](RemoteHooks, const TableChangeEvents&) { *bytes = table->download({}); },
        trust, [table] { table->cancel(); });
    if (failure) {
        status = failed(failure, &trust);
        return std::nullopt;
    }
    return *bytes;
}

int CommandLine::list(bool csv) {
    const WebSpace space = openWebSpace();
    TerminalTrust trust(TerminalTrust::Mode::Refuse, {});
    int status = Done;
    // The redirect check is off, since listing makes no change.
    const std::optional<QByteArray> bytes = download(openTable(space, false, trust), trust, status);
    if (!bytes) {
        return status;
    }
    TextLineList lines;
    lines.loadFromBytes(*bytes);
    const std::vector<TableEntryLine> entries = TableEntries(lines);
    try {
        // An unreadable table is still listed with a warning on stderr, and the status stays Done.
        CheckTable(*bytes, lines);
    } catch (const UnreadableTableError& refused) {
        // As the link list: shown, but no change would be made to it.
        printError(QStringLiteral("Nur lesbar, kurz ändert diese Link-Tabelle nicht: ") +
                   refused.message());
    }
    // The CSV bytes go out raw, with no TerminalField or TerminalLines applied.
    if (csv) {
        const QByteArray text = LinksCsv(entries, space.settings.baseAddress);
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        std::fflush(stdout);
        return Done;
    }
    const QDateTime now = QDateTime::currentDateTime();
    QString text;
    for (const TableEntryLine& entry : entries) {
        // The creation time is read from the code itself, and codes that yield no time leave the
        // column empty.
        const std::optional<QDateTime> created = TimeOfShortCode(entry.code, now);
        text += TerminalField(entry.code) + QLatin1Char('\t') + TerminalField(entry.link) +
                QLatin1Char('\t') +
                (created ? created->toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : QString()) +
                QLatin1Char('\n');
    }
    printOut(text);
    return Done;
}

int CommandLine::changeEntry(const CliRequest& request) {
    // delete needs only the code. set-target also has its new link checked before anything
    // connects.
    const bool remove = request.command == CliRequest::Command::Delete;
    if (!remove) {
        CheckEntry(request.code, request.link);
    }
    const bool verify = checkRedirect();
    const WebSpace space = openWebSpace();
    TerminalTrust trust(TerminalTrust::Mode::Refuse, {});
    const std::shared_ptr<LinkTable> table = openTable(space, verify, trust);
    // The change the link list makes, against the link the table holds when it is changed.
    const auto edit = [remove, code = request.code, link = request.link](const QByteArray& bytes,
                                                                         TextLineList& lines) {
        // Runs inside change, so *shown is the table's current link for the code, which is passed
        // to RemoveEntry or ReplaceEntry together with the code. A missing code throws
        // UnknownCodeError.
        const std::optional<QString> shown = EntryLink(lines, code);
        if (!shown) {
            throw UnknownCodeError(code);
        }
        if (remove) {
            RemoveEntry(bytes, lines, code, *shown);
        } else {
            ReplaceEntry(bytes, lines, code, *shown, link);
        }
    };
    const std::exception_ptr failure =
        runJob([table, edit](RemoteHooks, const TableChangeEvents&) { table->change(edit); }, trust,
               [table] { table->cancel(); });
    const QString shortLink = space.settings.baseAddress + request.code;
    // A resolver fault comes after the change is up, so the success line is still printed while
    // failed decides the exit status.
    if (!failure || IsResolverFault(failure)) {
        printOut(
            (remove ? QStringLiteral("%1 gelöscht.\n") : QStringLiteral("Ziel von %1 geändert.\n"))
                .arg(TerminalField(shortLink)));
    }
    return failure ? failed(failure, &trust) : Done;
}

int CommandLine::history() {
    const WebSpace space = openWebSpace();
    TerminalTrust trust(TerminalTrust::Mode::Refuse, {});
    int status = Done;
    // The deleted links are those the history knows and the table on the server lacks now.
    const std::optional<QByteArray> bytes = download(openTable(space, false, trust), trust, status);
    if (!bytes) {
        return status;
    }
    // The history is read locally for this ini file, login and table name; only the table itself
    // came from the server.
    const TableHistory history = HistoryOf(m_iniPath, LoginOf(space.settings), TableName);
    printOut(TerminalLines(
        HistoryListing(history.versions(), DeletedLinks(history, *bytes)).join(QLatin1Char('\n')) +
        QLatin1Char('\n')));
    return Done;
}

int CommandLine::restore(const QString& code) {
    const bool verify = checkRedirect();
    const WebSpace space = openWebSpace();
    TerminalTrust trust(TerminalTrust::Mode::Refuse, {});
    // The same table object serves the download and the later change.
    const std::shared_ptr<LinkTable> table = openTable(space, verify, trust);
    int status = Done;
    const std::optional<QByteArray> bytes = download(table, trust, status);
    if (!bytes) {
        return status;
    }
    const TableHistory history = HistoryOf(m_iniPath, LoginOf(space.settings), TableName);
    // The deleted links are worked out from the local history and the bytes just downloaded,
    // before any change is made.
    const DeletedLink deleted = FindDeletedLink(DeletedLinks(history, *bytes), code);
    const std::exception_ptr failure =
        runJob([table, edit = RestoreEdit(deleted)](
                   RemoteHooks, const TableChangeEvents&) { table->change(edit); },
               trust, [table] { table->cancel(); });
    // As in changeEntry, a resolver fault still reports the restore as done, and failed then gives
    // the status.
    if (!failure || IsResolverFault(failure)) {
        printOut(QStringLiteral("%1 wiederhergestellt: %2\n")
                     .arg(TerminalField(space.settings.baseAddress + code),
                          TerminalField(deleted.link)));
    }
    return failure ? failed(failure, &trust) : Done;
}

int CommandLine::refreshStats(const WebSpace& space) {
    auto result = std::make_shared<StatsFetchResult>();
    TerminalTrust trust(TerminalTrust::Mode::Refuse, {});
    const std::exception_ptr failure =
        runJob(StatsRefreshJob(space.services, m_iniPath, LoginOf(space.settings), result), trust);
    if (failure) {
        return failed(failure, &trust);
    }
    // The summary is for a person, so it goes to stderr only when stderr is a terminal.
    if (::isatty(STDERR_FILENO)) {
        printError(QStringLiteral("Statistik aktualisiert: %1 neue Einträge aus %2 Logs.")
                       .arg(GermanCount(result->records), GermanCount(result->logsRead)));
    }
    return Done;
}

int CommandLine::stats(const CliRequest& request) {
    Settings settings;
    // A refresh needs the full web space, including the password and trust. A failed refresh stops
    // here with its status, and no statistics are shown.
    if (request.refresh) {
        const WebSpace space = openWebSpace();
        if (const int status = refreshStats(space); status != Done) {
            return status;
        }
        settings = space.settings;
    } else {
        // Only the local database: no password and no keyring needed.
        NoPasswordStore noPasswords;
        settings = loadSettings(noPasswords);
    }
    const QString path = StatsFileOf(m_iniPath, LoginOf(settings));
    // A missing statistics file is reported with a hint to refresh, but the status stays Done.
    if (!QFileInfo::exists(path)) {
        printError(QStringLiteral("Für diesen Webspace gibt es noch keine Klickstatistik. Holen "
                                  "Sie sie mit „kurz-cli stats --refresh“."));
        return Done;
    }
    const StatsStore store(path);
    // Skipped log lines are reported but do not change the status.
    if (const qint64 skipped = store.skippedLines(); skipped > 0) {
        printError(QStringLiteral("%1 Zeilen der Klick-Logs waren nicht lesbar und wurden "
                                  "übersprungen.")
                       .arg(GermanCount(skipped)));
    }
    // With no code, every code is listed, sorted by sortByPeople.
    if (request.code.isEmpty()) {
        std::vector<CodeTotals> totals = store.totals();
        sortByPeople(totals);
        if (request.csv) {
            writeOut(CodeTotalsCsv(totals, QTimeZone::systemTimeZone()));
        } else {
            printOut(codeTotalsText(totals));
        }
        return Done;
    }
    const std::vector<DayClicks> days =
        store.perDay(request.code, QDateTime::currentDateTimeUtc().date(), StatsDays);
    if (request.csv) {
        writeOut(DayClicksCsv(days));
    } else {
        CodeTotals totals = store.totalsOf(request.code);
        // Sets the code shown in the heading from the request.
        totals.code = request.code;
        printOut(codeStatsText(totals, days, store.topReferrers(request.code, StatsReferrers)));
    }
    return Done;
}

int CommandLine::trust(const QString& fingerprint) {
    const WebSpace space = openWebSpace();
    const Login login = LoginOf(space.settings);
    // Plain FTP connections are refused before any connection is made, since there is no key to
    // trust.
    if (login.host.kind != ConnectionKind::Ftpes && login.host.kind != ConnectionKind::Sftp) {
        throw TrustRefusedError(
            QStringLiteral("Die Host-Einstellung „%1“ verbindet ohne Verschlüsselung: Es gibt "
                           "weder ein Zertifikat noch einen Serverschlüssel, dem kurz vertrauen "
                           "könnte. Mit ftpes:// oder sftp:// prüft kurz, mit wem es spricht.")
                .arg(space.settings.host));
    }
    // Confirm mode asks at the terminal; a given fingerprint is passed along for comparison.
    TerminalTrust trust(TerminalTrust::Mode::Confirm, fingerprint);
    const std::exception_ptr failure = runJob(
        [makeRemote = space.services.makeRemote, login](RemoteHooks hooks,
                                                        const TableChangeEvents&) {
            // The job only connects. Any trust question the connection raises reaches trust
            // through the askTrust that runJob installs.
            const std::unique_ptr<Remote> remote = makeRemote(login, std::move(hooks));
            const RemoteConnection connection(*remote);
            remote->connect();
        },
        trust);
    // Checked before the failure, so a key that was saved before a later error is still reported
    // along with the file.
    if (!trust.trusted().isEmpty()) {
        printOut(QStringLiteral("Gespeichert: kurz vertraut %1 von nun an (%2).\n")
                     .arg(trust.trusted(), trustFile()));
    }
    if (failure) {
        return failed(failure, &trust);
    }
    // No question was asked, so the server was already trusted and nothing was written.
    if (!trust.asked()) {
        printOut(QStringLiteral("kurz vertraut %1 bereits (gespeichert, in ~/.ssh/known_hosts oder "
                                "von einer Zertifizierungsstelle bestätigt); nichts geändert.\n")
                     .arg(login.host.trustKey()));
    }
    return Done;
}

int CommandLine::trustList() {
    // Reads the local trust file only; no settings or connection are needed.
    const TrustStore store(trustFile());
    const auto entries = store.entries();
    QString text =
        entries.empty()
            ? QStringLiteral("In %1 ist noch kein Server gespeichert.\n").arg(store.path())
            : QStringLiteral("Gespeichert in %1:\n").arg(store.path());
    for (const auto& [trustKey, key] : entries) {
        text += QStringLiteral("  %1  %2\n").arg(TerminalField(trustKey), shownKey(key));
    }
    text += QStringLiteral("Außerdem vertraut kurz den Serverschlüsseln in %1 (nur gelesen) und "
                           "Zertifikaten, die eine bekannte Zertifizierungsstelle bestätigt.\n")
                .arg(OpenSshKnownHostsFile());
    printOut(text);
    return Done;
}

int CommandLine::trustRemove(const QString& host) {
    const TrustStore store(trustFile());
    // Counts every entry whose key namesServer matches, so one host name can remove several
    // entries.
    const int removed =
        store.remove([&host](const QString& trustKey) { return namesServer(trustKey, host); });
    if (removed == 0) {
        // Thrown inside run's try, so failed prints this message and turns it into the exit
        // status.
        throw TrustRefusedError(
            QStringLiteral("Für „%1“ ist in %2 nichts gespeichert.").arg(host, store.path()));
    }
    // Uses the singular wording for exactly one removed entry.
    const QString entries =
        removed == 1 ? QStringLiteral("1 Eintrag") : QStringLiteral("%1 Einträge").arg(removed);
    printOut(QStringLiteral("%1 für „%2“ aus %3 entfernt.\n").arg(entries, host, store.path()));
    return Done;
}

} // namespace kurz
