#include "StatsStore.h"

#include "SqliteStatement.h"
#include "StatsErrors.h"

#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>

namespace kurz {

namespace {

constexpr int SchemaVersion = 1;
// How long a change waits for another kurz that is writing the same statistics.
constexpr int BusyTimeoutMs = 2000;
// SQLITE_BUSY, as the driver reports it.
const QString SqliteBusy = QStringLiteral("5");

const QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

QString newConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("kurz-stats-%1").arg(counter++);
}

// The file exists, mode 0600, before SQLite opens it (SQLite gives its journal the same mode).
void makePrivateFile(const QString& path) {
    QFile file(path);
    if (file.exists()) {
        file.setPermissions(OwnerOnly);
        return;
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerOnly)) {
        throw StatsError(QStringLiteral("Die Klickstatistik „%1“ kann nicht angelegt werden: %2")
                             .arg(path, file.errorString()));
    }
}

QDateTime hourOf(qint64 dayHours) {
    return QDateTime(QDate::fromJulianDay(dayHours / 24), QTime(int(dayHours % 24), 0), Qt::UTC);
}

QString codeFilter(const std::optional<QString>& code) {
    return code ? QStringLiteral(" AND code = :code") : QString();
}

} // namespace

StatsStore::StatsStore(const QString& path) : m_path(path), m_connection(newConnectionName()) {
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    if (!m_db.isValid()) {
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        throw StatsError(QStringLiteral("Für die Klickstatistik fehlt der SQLite-Treiber von Qt "
                                        "(Paket libqt6sql6-sqlite)."));
    }
    try {
        makePrivateFile(path);
        m_db.setDatabaseName(path);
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
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

void StatsStore::fail(const QString& what) const {
    const QSqlError error = m_db.lastError();
    throw StatsError(
        QStringLiteral("Die Klickstatistik „%1“ %2: %3")
            .arg(m_path, what,
                 error.databaseText().isEmpty() ? error.driverText() : error.databaseText()));
}

QSqlQuery StatsStore::query(const QString& sql) const {
    QSqlQuery query(m_db);
    if (!query.prepare(sql)) {
        throw StatsError(QStringLiteral("Die Klickstatistik „%1“ kann nicht gelesen werden: %2")
                             .arg(m_path, query.lastError().databaseText()));
    }
    return query;
}

void StatsStore::run(QSqlQuery& query) const {
    if (!query.exec()) {
        throw StatsError(QStringLiteral("Die Klickstatistik „%1“ kann nicht gespeichert werden: %2")
                             .arg(m_path, query.lastError().databaseText()));
    }
}

void StatsStore::execute(const QString& sql) const {
    QSqlQuery statement = query(sql);
    run(statement);
}

void StatsStore::createSchema() {
    QSqlQuery version = query(QStringLiteral("PRAGMA user_version"));
    run(version);
    const int found = version.next() ? version.value(0).toInt() : 0;
    if (found > SchemaVersion) {
        throw StatsError(
            QStringLiteral("Die Klickstatistik „%1“ stammt von einer neueren Version von kurz.")
                .arg(m_path));
    }
    if (found == SchemaVersion) {
        return;
    }
    execute(QStringLiteral("CREATE TABLE IF NOT EXISTS clicks (code TEXT NOT NULL, day INTEGER "
                           "NOT NULL, people INTEGER NOT NULL, robots INTEGER NOT NULL, "
                           "last_hour INTEGER NOT NULL, PRIMARY KEY (code, day)) WITHOUT ROWID"));
    execute(QStringLiteral("CREATE TABLE IF NOT EXISTS referrers (code TEXT NOT NULL, host TEXT "
                           "NOT NULL, people INTEGER NOT NULL, robots INTEGER NOT NULL, PRIMARY "
                           "KEY (code, host)) WITHOUT ROWID"));
    execute(QStringLiteral("CREATE TABLE IF NOT EXISTS logs (name TEXT PRIMARY KEY, read_bytes "
                           "INTEGER NOT NULL, tail BLOB NOT NULL, skipped INTEGER NOT NULL, "
                           "finished INTEGER NOT NULL)"));
    execute(QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion));
}

void StatsStore::beginUpdate() {
    QSqlQuery begin = query(QStringLiteral("BEGIN IMMEDIATE"));
    if (!begin.exec()) {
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
    run(select);
    QHash<QString, LogState> states;
    while (select.next()) {
        const QString name = select.value(0).toString();
        states.insert(name, {name, select.value(1).toLongLong(), select.value(2).toByteArray(),
                             select.value(3).toLongLong(), select.value(4).toBool()});
    }
    return states;
}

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

void StatsStore::rollbackUpdate() noexcept {
    QSqlQuery rollback(m_db);
    rollback.exec(QStringLiteral("ROLLBACK"));
}

void StatsStore::writeTally(const StatsTally& tally) {
    sqlite3* db = nativeHandle();
    SqliteStatement day(db,
                        "INSERT INTO clicks VALUES (?, ?, ?, ?, ?) ON CONFLICT (code, day) DO "
                        "UPDATE SET people = people + excluded.people, robots = robots + "
                        "excluded.robots, last_hour = max(last_hour, excluded.last_hour)",
                        m_path);
    tally.forEachDay([&day](const TallyDay& counts) {
        day.bind(counts.code)
            .bind(counts.day)
            .bind(counts.people)
            .bind(counts.robots)
            .bind(counts.lastPersonHour)
            .run();
    });
    SqliteStatement referrer(db,
                             "INSERT INTO referrers VALUES (?, ?, ?, ?) ON CONFLICT (code, host) "
                             "DO UPDATE SET people = people + excluded.people, robots = robots + "
                             "excluded.robots",
                             m_path);
    tally.forEachReferrer([&referrer](const TallyReferrer& counts) {
        referrer.bind(counts.code).bind(counts.host).bind(counts.people).bind(counts.robots).run();
    });
}

sqlite3* StatsStore::nativeHandle() const {
    const QVariant handle = m_db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        throw StatsError(QStringLiteral("Die Klickstatistik „%1“ kann nicht gespeichert werden: "
                                        "kein SQLite-Zugang.")
                             .arg(m_path));
    }
    return *static_cast<sqlite3* const*>(handle.constData());
}

void StatsStore::writeLogs(const std::vector<LogState>& logs) {
    QSqlQuery log = query(QStringLiteral("INSERT OR REPLACE INTO logs VALUES (?, ?, ?, ?, ?)"));
    for (const LogState& state : logs) {
        log.bindValue(0, state.name);
        log.bindValue(1, state.readBytes);
        log.bindValue(2, state.tail.isNull() ? QByteArray("") : state.tail);
        log.bindValue(3, state.skipped);
        log.bindValue(4, state.finished);
        run(log);
    }
}

std::vector<CodeTotals> StatsStore::totals() const {
    QSqlQuery select = query(QStringLiteral(
        "SELECT code, sum(people), sum(robots), max(CASE WHEN last_hour >= 0 THEN day * 24 + "
        "last_hour END) FROM clicks GROUP BY code ORDER BY code"));
    run(select);
    std::vector<CodeTotals> totals;
    while (select.next()) {
        const QVariant last = select.value(3);
        totals.push_back({select.value(0).toString(), select.value(1).toLongLong(),
                          select.value(2).toLongLong(),
                          last.isNull() ? QDateTime() : hourOf(last.toLongLong())});
    }
    return totals;
}

CodeTotals StatsStore::totalsOf(const QString& code) const {
    QSqlQuery select = query(QStringLiteral(
        "SELECT sum(people), sum(robots), max(CASE WHEN last_hour >= 0 THEN day * 24 + "
        "last_hour END) FROM clicks WHERE code = ?"));
    select.bindValue(0, code);
    run(select);
    CodeTotals totals{code, 0, 0, {}};
    if (select.next()) {
        totals.people = select.value(0).toLongLong();
        totals.robots = select.value(1).toLongLong();
        const QVariant last = select.value(2);
        totals.lastClick = last.isNull() ? QDateTime() : hourOf(last.toLongLong());
    }
    return totals;
}

std::vector<DayClicks> StatsStore::perDay(const std::optional<QString>& code, QDate lastDay,
                                          int days) const {
    std::vector<DayClicks> result;
    if (days <= 0 || !lastDay.isValid()) {
        return result;
    }
    const qint64 first = lastDay.toJulianDay() - days + 1;
    for (int i = 0; i < days; ++i) {
        result.push_back({QDate::fromJulianDay(first + i), 0, 0});
    }
    QSqlQuery select = query(QStringLiteral("SELECT day, sum(people), sum(robots) FROM clicks "
                                            "WHERE day BETWEEN :first AND :last") +
                             codeFilter(code) + QStringLiteral(" GROUP BY day"));
    select.bindValue(QStringLiteral(":first"), first);
    select.bindValue(QStringLiteral(":last"), lastDay.toJulianDay());
    if (code) {
        select.bindValue(QStringLiteral(":code"), *code);
    }
    run(select);
    while (select.next()) {
        DayClicks& day = result[std::size_t(select.value(0).toLongLong() - first)];
        day.people = select.value(1).toLongLong();
        day.robots = select.value(2).toLongLong();
    }
    return result;
}

std::vector<ReferrerClicks> StatsStore::topReferrers(const std::optional<QString>& code,
                                                     int limit) const {
    QSqlQuery select =
        query(QStringLiteral("SELECT host, sum(people) AS p, sum(robots) AS r FROM referrers "
                             "WHERE 1") +
              codeFilter(code) +
              QStringLiteral(" GROUP BY host ORDER BY p DESC, r DESC, host LIMIT :limit"));
    if (code) {
        select.bindValue(QStringLiteral(":code"), *code);
    }
    select.bindValue(QStringLiteral(":limit"), limit);
    run(select);
    std::vector<ReferrerClicks> hosts;
    while (select.next()) {
        hosts.push_back({select.value(0).toString(), select.value(1).toLongLong(),
                         select.value(2).toLongLong()});
    }
    return hosts;
}

qint64 StatsStore::skippedLines() const {
    QSqlQuery select = query(QStringLiteral("SELECT coalesce(sum(skipped), 0) FROM logs"));
    run(select);
    return select.next() ? select.value(0).toLongLong() : 0;
}

void StatsStore::forgetCode(const QString& code) {
    beginUpdate();
    try {
        for (const QString& table : {QStringLiteral("clicks"), QStringLiteral("referrers")}) {
            QSqlQuery erase = query(QStringLiteral("DELETE FROM %1 WHERE code = ?").arg(table));
            erase.bindValue(0, code);
            run(erase);
        }
        execute(QStringLiteral("COMMIT"));
    } catch (...) {
        rollbackUpdate();
        throw;
    }
}

} // namespace kurz
