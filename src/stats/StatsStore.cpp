/*
 * Keeps the click statistics in one SQLite file, opened through Qt's QSQLITE driver on a
 * connection name of its own. Reads run prepared Qt queries. An update starts with beginUpdate;
 * the fetch reads logStates, and commitUpdate writes the tally, its sums and the log states, then
 * commits, rolling back on any failure. Bulk writes use the native sqlite3 handle through
 * SqliteBatch and SqliteStatement inside that same transaction. The *_totals tables receive the
 * same increments as clicks and referrers, and forgetCode subtracts a code's rows from them before
 * deleting the code.
 */
#include "StatsStore.h"

#include "SqliteBatch.h"
#include "SqliteStatement.h"
#include "StatsErrors.h"

#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>
#include <map>

namespace kurz {

namespace {

constexpr int SchemaVersion = 1;
// How long a change waits for another kurz that is writing the same statistics.
constexpr int BusyTimeoutMs = 2000;
// SQLITE_BUSY, as the driver reports it.
const QString SqliteBusy = QStringLiteral("5");

const QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

// Every StatsStore needs its own QSqlDatabase connection name. The atomic counter keeps the names
// distinct (kurz-stats-0, kurz-stats-1, …) even when stores are made on several threads.
QString newConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("kurz-stats-%1").arg(counter++);
}

// The file exists, mode 0600, before SQLite opens it (SQLite gives its journal the same mode).
void makePrivateFile(const QString& path) {
    QFile file(path);
    // An existing file is narrowed to owner read and write rather than created anew, so its data
    // stays.
    if (file.exists()) {
        file.setPermissions(OwnerOnly);
        return;
    }
    // NewOnly refuses a file that appeared in the meantime, so no existing file is truncated here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerOnly)) {
        throw StatsError(QStringLiteral("Die Klickstatistik „%1“ kann nicht angelegt werden: %2")
                             .arg(path, file.errorString()));
    }
}

// The hour a code_totals.last_hour stands for; -1: none.
QDateTime hourOf(qint64 dayHours) {
    // last_hour is stored as -1 for a code with no person click, which yields an invalid
    // QDateTime.
    if (dayHours < 0) {
        return {};
    }
    // dayHours packs Julian day * 24 + hour. For example, 59040013 gives 59040013 / 24 = 2460000
    // and 59040013 % 24 = 13, that is, that day at 13:00 UTC.
    return QDateTime(QDate::fromJulianDay(dayHours / 24), QTime(int(dayHours % 24), 0), Qt::UTC);
}

} // namespace

// The sums of a tally per code, per day and per host, for the *_totals tables. The views point
// into the tally.
struct StatsStore::TallySums {
    // lastHour starts at -1, so std::max with any real hour replaces it, while a code with only
    // robot clicks keeps -1.
    struct Sum {
        qint64 people = 0;
        qint64 robots = 0;
        qint64 lastHour = -1; // Julian day * 24 + hour of the last click by a person
    };
    std::map<std::string_view, Sum> codes;
    std::map<qint64, Sum> days;
    std::map<std::string_view, Sum> hosts;
    // The days of a tally come by code: the sum of the code before is found without a look-up.
    Sum* lastCode = nullptr;
    std::string_view lastCodeName;

    // The cached pointer stays valid across later inserts because std::map nodes never move. Names
    // are compared by content, not by address.
    Sum& codeSum(std::string_view name) {
        if (lastCode == nullptr || name != lastCodeName) {
            lastCode = &codes[name];
            lastCodeName = name;
        }
        return *lastCode;
    }
    void add(const TallyDay& counts) {
        Sum& code = codeSum(counts.code);
        code.people += counts.people;
        code.robots += counts.robots;
        // A negative lastPersonHour means no person clicked that day: the counts are added, but
        // the code's last click is left alone.
        if (counts.lastPersonHour >= 0) {
            code.lastHour = std::max(code.lastHour, counts.day * 24 + counts.lastPersonHour);
        }
        // Day sums pool every code, so day_totals holds each day's total over all codes.
        Sum& day = days[counts.day];
        day.people += counts.people;
        day.robots += counts.robots;
    }
    void add(const TallyReferrer& counts) {
        Sum& host = hosts[counts.host];
        host.people += counts.people;
        host.robots += counts.robots;
    }
};

StatsStore::StatsStore(const QString& path) : m_path(path), m_connection(newConnectionName()) {
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    if (!m_db.isValid()) {
        // addDatabase registered the name even though the driver is missing. The handle is dropped
        // first, so the connection is no longer in use when removeDatabase runs.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        throw StatsError(QStringLiteral("Für die Klickstatistik fehlt der SQLite-Treiber von Qt "
                                        "(Paket libqt6sql6-sqlite)."));
    }
    try {
        // The file is made private before open, so SQLite never creates it with default
        // permissions.
        makePrivateFile(path);
        m_db.setDatabaseName(path);
        // With this timeout, a lock held by another writer is waited on for up to BusyTimeoutMs
        // before SQLite reports busy.
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
        if (!m_db.open()) {
            fail(QStringLiteral("kann nicht geöffnet werden"));
        }
        createSchema();
    } catch (...) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        throw;
    }
}

StatsStore::~StatsStore() {
    // The handle is closed and dropped before removeDatabase, so the connection is no longer in
    // use when it is removed.
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

void StatsStore::fail(const QString& what) const {
    const QSqlError error = m_db.lastError();
    // databaseText carries SQLite's own message; driverText is the fallback when that text is
    // empty.
    throw StatsError(
        QStringLiteral("Die Klickstatistik „%1“ %2: %3")
            .arg(m_path, what,
                 error.databaseText().isEmpty() ? error.driverText() : error.databaseText()));
}

QSqlQuery StatsStore::query(const QString& sql) const {
    QSqlQuery query(m_db);
    // A failed prepare throws StatsError naming the file, before anything is executed.
    if (!query.prepare(sql)) {
        throw StatsError(QStringLiteral("Die Klickstatistik „%1“ kann nicht gelesen werden: %2")
                             .arg(m_path, query.lastError().databaseText()));
    }
    return query;
}

void StatsStore::run(QSqlQuery& query, Access access) const {
    // access only picks the verb of the message: Reading gives "gelesen", any other value
    // "gespeichert".
    if (!query.exec()) {
        throw StatsError(
            QStringLiteral("Die Klickstatistik „%1“ kann nicht %2 werden: %3")
                .arg(m_path,
                     access == Reading ? QStringLiteral("gelesen") : QStringLiteral("gespeichert"),
                     query.lastError().databaseText()));
    }
}

void StatsStore::execute(const QString& sql) const {
    QSqlQuery statement = query(sql);
    run(statement);
}

void StatsStore::createSchema() {
    QSqlQuery version = query(QStringLiteral("PRAGMA user_version"));
    run(version, Reading);
    // With no row, the version counts as 0, so the tables get created.
    const int found = version.next() ? version.value(0).toInt() : 0;
    if (found > SchemaVersion) {
        throw StatsError(
            QStringLiteral("Die Klickstatistik „%1“ stammt von einer neueren Version von kurz.")
                .arg(m_path));
    }
    if (found == SchemaVersion) {
        return;
    }
    // The counts, and their sums per code, per day and per host, kept with them so that the
    // views never add up a year of rows.
    for (const char* table :
         {"clicks (code TEXT NOT NULL, day INTEGER NOT NULL, people INTEGER NOT NULL, robots "
          "INTEGER NOT NULL, last_hour INTEGER NOT NULL, PRIMARY KEY (code, day)) WITHOUT ROWID",
          "referrers (code TEXT NOT NULL, host TEXT NOT NULL, people INTEGER NOT NULL, robots "
          "INTEGER NOT NULL, PRIMARY KEY (code, host)) WITHOUT ROWID",
          "code_totals (code TEXT PRIMARY KEY, people INTEGER NOT NULL, robots INTEGER NOT "
          "NULL, last_hour INTEGER NOT NULL) WITHOUT ROWID",
          "day_totals (day INTEGER PRIMARY KEY, people INTEGER NOT NULL, robots INTEGER NOT "
          "NULL)",
          "host_totals (host TEXT PRIMARY KEY, people INTEGER NOT NULL, robots INTEGER NOT "
          "NULL) WITHOUT ROWID",
          "logs (name TEXT PRIMARY KEY, read_bytes INTEGER NOT NULL, tail BLOB NOT NULL, "
          "skipped INTEGER NOT NULL, finished INTEGER NOT NULL)"}) {
        // IF NOT EXISTS lets a file at version 0 that already has some of the tables be completed
        // without failing on them.
        execute(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + QLatin1String(table));
    }
    // The version is written last, so a file whose table creation failed stays at 0 and is set up
    // again at the next open.
    execute(QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion));
}

void StatsStore::beginUpdate() {
    // IMMEDIATE takes the write lock at once, so a second kurz is turned away here, after the busy
    // timeout, instead of partway through writing.
    QSqlQuery begin = query(QStringLiteral("BEGIN IMMEDIATE"));
    if (!begin.exec()) {
        // A busy database becomes StatsBusyError, so callers can tell "try later" apart from a
        // real failure.
        if (begin.lastError().nativeErrorCode() == SqliteBusy) {
            throw StatsBusyError(QStringLiteral(
                "Die Klickstatistik wird gerade von einem anderen kurz aktualisiert. Bitte "
                "später noch einmal versuchen."));
        }
        throw StatsError(QStringLiteral("Die Klickstatistik „%1“ kann nicht gespeichert werden: %2")
                             .arg(m_path, begin.lastError().databaseText()));
    }
}

QHash<QString, LogState> StatsStore::logStates() const {
    QSqlQuery select =
        query(QStringLiteral("SELECT name, read_bytes, tail, skipped, finished FROM logs"));
    run(select, Reading);
    QHash<QString, LogState> states;
    while (select.next()) {
        const QString name = select.value(0).toString();
        // The selected columns follow LogState's order: name, read bytes, tail, skipped, finished.
        states.insert(name, {name, select.value(1).toLongLong(), select.value(2).toByteArray(),
                             select.value(3).toLongLong(), select.value(4).toBool()});
    }
    return states;
}

// The tally, then the log states, then COMMIT: a throw in any of them rolls back all three, so
// counts and read offsets are stored together or not at all.
void StatsStore::commitUpdate(const StatsTally& tally, const std::vector<LogState>& logs) {
    try {
        writeTally(tally);
        writeLogs(logs);
        execute(QStringLiteral("COMMIT"));
    } catch (...) {
        rollbackUpdate();
        throw;
    }
}

// noexcept, because it runs from UpdateGuard's destructor and from catch blocks; whether the
// ROLLBACK succeeds is not checked.
void StatsStore::rollbackUpdate() noexcept {
    QSqlQuery rollback(m_db);
    rollback.exec(QStringLiteral("ROLLBACK"));
}

void StatsStore::writeTally(const StatsTally& tally) {
    // The native handle belongs to the same Qt connection, so these writes fall inside the
    // transaction begun by beginUpdate.
    sqlite3* db = nativeHandle();
    TallySums sums;
    // ON CONFLICT adds to an existing (code, day) row instead of replacing it, so a later read of
    // the same log adds only its new clicks, and last_hour keeps the later hour.
    SqliteBatch day(db, "INSERT INTO clicks VALUES", "(?, ?, ?, ?, ?)",
                    "ON CONFLICT (code, day) DO UPDATE SET people = people + excluded.people, "
                    "robots = robots + excluded.robots, last_hour = max(last_hour, "
                    "excluded.last_hour)",
                    m_path);
    tally.forEachDay([&day, &sums](const TallyDay& counts) {
        day.bind(counts.code)
            .bind(counts.day)
            .bind(counts.people)
            .bind(counts.robots)
            .bind(counts.lastPersonHour)
            .endRow();
        // The sums are built in the same pass, so each kind of tally row is walked only once.
        sums.add(counts);
    });
    // finish writes the rows short of a full batch; without it, up to 63 rows would never reach
    // the database.
    day.finish();
    SqliteBatch referrer(db, "INSERT INTO referrers VALUES", "(?, ?, ?, ?)",
                         "ON CONFLICT (code, host) DO UPDATE SET people = people + "
                         "excluded.people, robots = robots + excluded.robots",
                         m_path);
    tally.forEachReferrer([&referrer, &sums](const TallyReferrer& counts) {
        referrer.bind(counts.code)
            .bind(counts.host)
            .bind(counts.people)
            .bind(counts.robots)
            .endRow();
        sums.add(counts);
    });
    referrer.finish();
    // The totals go out after both batches, as one row per code, day and host rather than one per
    // tally row.
    writeSums(db, sums);
}

void StatsStore::writeSums(sqlite3* db, const TallySums& sums) {
    // Each map holds one entry per key, so a single-row statement prepared once per table is
    // enough. The views held in sums point into the tally, which outlives this call.
    SqliteStatement code(db,
                         "INSERT INTO code_totals VALUES (?, ?, ?, ?) ON CONFLICT (code) DO "
                         "UPDATE SET people = people + excluded.people, robots = robots + "
                         "excluded.robots, last_hour = max(last_hour, excluded.last_hour)",
                         m_path);
    for (const auto& [name, sum] : sums.codes) {
        // A lastHour of -1 loses to any stored hour in max(), so a batch without person clicks
        // keeps the stored last click.
        code.bind(name).bind(sum.people).bind(sum.robots).bind(sum.lastHour).run();
    }
    SqliteStatement day(db,
                        "INSERT INTO day_totals VALUES (?, ?, ?) ON CONFLICT (day) DO UPDATE SET "
                        "people = people + excluded.people, robots = robots + excluded.robots",
                        m_path);
    for (const auto& [julian, sum] : sums.days) {
        day.bind(julian).bind(sum.people).bind(sum.robots).run();
    }
    SqliteStatement host(db,
                         "INSERT INTO host_totals VALUES (?, ?, ?) ON CONFLICT (host) DO UPDATE "
                         "SET people = people + excluded.people, robots = robots + "
                         "excluded.robots",
                         m_path);
    for (const auto& [name, sum] : sums.hosts) {
        host.bind(name).bind(sum.people).bind(sum.robots).run();
    }
}

sqlite3* StatsStore::nativeHandle() const {
    const QVariant handle = m_db.driver()->handle();
    // The type name check makes sure the QVariant really holds a sqlite3* before the cast below.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        throw StatsError(QStringLiteral("Die Klickstatistik „%1“ kann nicht gespeichert werden: "
                                        "kein SQLite-Zugang.")
                             .arg(m_path));
    }
    // constData points at the stored pointer value, hence the cast to a pointer to a pointer.
    return *static_cast<sqlite3* const*>(handle.constData());
}

void StatsStore::writeLogs(const std::vector<LogState>& logs) {
    // INSERT OR REPLACE overwrites a log's earlier row as a whole, since LogState carries every
    // column.
    QSqlQuery log = query(QStringLiteral("INSERT OR REPLACE INTO logs VALUES (?, ?, ?, ?, ?)"));
    for (const LogState& state : logs) {
        log.bindValue(0, state.name);
        log.bindValue(1, state.readBytes);
        // An empty, non-null array is bound in place of a null one, to match the NOT NULL tail
        // column.
        log.bindValue(2, state.tail.isNull() ? QByteArray("") : state.tail);
        log.bindValue(3, state.skipped);
        log.bindValue(4, state.finished);
        run(log);
    }
}

std::vector<CodeTotals> StatsStore::totals() const {
    QSqlQuery select = query(
        QStringLiteral("SELECT code, people, robots, last_hour FROM code_totals ORDER BY code"));
    run(select, Reading);
    std::vector<CodeTotals> totals;
    while (select.next()) {
        totals.push_back({select.value(0).toString(), select.value(1).toLongLong(),
                          select.value(2).toLongLong(), hourOf(select.value(3).toLongLong())});
    }
    return totals;
}

CodeTotals StatsStore::totalsOf(const QString& code) const {
    QSqlQuery select =
        query(QStringLiteral("SELECT people, robots, last_hour FROM code_totals WHERE code = ?"));
    select.bindValue(0, code);
    run(select, Reading);
    // A code that was never counted gives zeros and an invalid lastClick rather than an error.
    CodeTotals totals{code, 0, 0, {}};
    if (select.next()) {
        totals.people = select.value(0).toLongLong();
        totals.robots = select.value(1).toLongLong();
        totals.lastClick = hourOf(select.value(2).toLongLong());
    }
    return totals;
}

std::vector<DayClicks> StatsStore::perDay(const std::optional<QString>& code, QDate lastDay,
                                          int days) const {
    std::vector<DayClicks> result;
    if (days <= 0 || !lastDay.isValid()) {
        return result;
    }
    // For example, a lastDay with Julian day 2460010 and days = 7 give first = 2460004, so the
    // window is 2460004 to 2460010.
    const qint64 first = lastDay.toJulianDay() - days + 1;
    for (int i = 0; i < days; ++i) {
        // Every day of the window is present, starting at zero, so days without clicks still show
        // up.
        result.push_back({QDate::fromJulianDay(first + i), 0, 0});
    }
    QSqlQuery select = query(
        code ? QStringLiteral("SELECT day, people, robots FROM clicks WHERE code = :code AND day "
                              "BETWEEN :first AND :last")
             : QStringLiteral("SELECT day, people, robots FROM day_totals WHERE day BETWEEN :first "
                              "AND :last"));
    select.bindValue(QStringLiteral(":first"), first);
    select.bindValue(QStringLiteral(":last"), lastDay.toJulianDay());
    if (code) {
        select.bindValue(QStringLiteral(":code"), *code);
    }
    run(select, Reading);
    while (select.next()) {
        // The BETWEEN bounds keep day - first within 0 to days - 1, so the index stays inside
        // result.
        DayClicks& day = result[std::size_t(select.value(0).toLongLong() - first)];
        day.people = select.value(1).toLongLong();
        day.robots = select.value(2).toLongLong();
    }
    return result;
}

std::vector<ReferrerClicks> StatsStore::topReferrers(const std::optional<QString>& code,
                                                     int limit) const {
    QSqlQuery select = query(
        (code ? QStringLiteral("SELECT host, people, robots FROM referrers WHERE code = :code")
              : QStringLiteral("SELECT host, people, robots FROM host_totals")) +
        QStringLiteral(" ORDER BY people DESC, robots DESC, host LIMIT :limit"));
    if (code) {
        select.bindValue(QStringLiteral(":code"), *code);
    }
    select.bindValue(QStringLiteral(":limit"), limit);
    run(select, Reading);
    std::vector<ReferrerClicks> hosts;
    while (select.next()) {
        hosts.push_back({select.value(0).toString(), select.value(1).toLongLong(),
                         select.value(2).toLongLong()});
    }
    return hosts;
}

qint64 StatsStore::skippedLines() const {
    // coalesce turns the NULL that sum gives over an empty logs table into 0.
    QSqlQuery select = query(QStringLiteral("SELECT coalesce(sum(skipped), 0) FROM logs"));
    run(select, Reading);
    return select.next() ? select.value(0).toLongLong() : 0;
}

void StatsStore::forgetCode(const QString& code) {
    // Takes its own write transaction through beginUpdate, so a concurrent writer is met with
    // StatsBusyError, as in a fetch.
    beginUpdate();
    try {
        // Order matters: the totals are decreased while the code's clicks and referrers rows still
        // exist to subtract, then rows that reached zero are dropped, and only then are the code's
        // own rows deleted.
        for (const char* sql :
             {"UPDATE day_totals SET people = day_totals.people - c.people, robots = "
              "day_totals.robots - c.robots FROM (SELECT day, people, robots FROM clicks WHERE "
              "code = :code) AS c WHERE day_totals.day = c.day",
              "UPDATE host_totals SET people = host_totals.people - c.people, robots = "
              "host_totals.robots - c.robots FROM (SELECT host, people, robots FROM referrers "
              "WHERE code = :code) AS c WHERE host_totals.host = c.host",
              "DELETE FROM day_totals WHERE people = 0 AND robots = 0",
              "DELETE FROM host_totals WHERE people = 0 AND robots = 0",
              "DELETE FROM clicks WHERE code = :code", "DELETE FROM referrers WHERE code = :code",
              "DELETE FROM code_totals WHERE code = :code"}) {
            QSqlQuery change = query(QLatin1String(sql));
            // Only the statements that mention :code get the binding; the two cleanup DELETEs take
            // no parameter.
            if (QLatin1String(sql).contains(QLatin1String(":code"))) {
                change.bindValue(QStringLiteral(":code"), code);
            }
            run(change);
        }
        execute(QStringLiteral("COMMIT"));
    } catch (...) {
        rollbackUpdate();
        throw;
    }
}

} // namespace kurz
