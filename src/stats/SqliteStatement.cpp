/*
 * Wraps one prepared sqlite3 statement: bind fills parameters in order from m_next, and run steps
 * once and resets. Every SQLite failure goes to fail(), which throws with the connection's latest
 * SQLite message.
 */
#include "SqliteStatement.h"

#include "StatsErrors.h"

#include <sqlite3.h>

namespace kurz {

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql, QString file)
    : m_db(db), m_file(std::move(file)) {
    if (sqlite3_prepare_v2(m_db, sql, -1, &m_statement, nullptr) != SQLITE_OK) {
        fail();
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(m_statement);
}

SqliteStatement& SqliteStatement::bind(qint64 value) {
    if (sqlite3_bind_int64(m_statement, m_next++, value) != SQLITE_OK) {
        fail();
    }
    return *this;
}

SqliteStatement& SqliteStatement::bind(std::string_view text) {
    // SQLITE_STATIC makes SQLite read the caller's bytes in place, which is why the view must
    // outlive run().
    if (sqlite3_bind_text(m_statement, m_next++, text.data(), int(text.size()), SQLITE_STATIC) !=
        SQLITE_OK) {
        fail();
    }
    return *this;
}

void SqliteStatement::run() {
    const int result = sqlite3_step(m_statement);
    // The reset comes before the result check, so the statement can be reused and m_next restarts
    // at 1 even when fail() throws.
    sqlite3_reset(m_statement);
    m_next = 1;
    if (result != SQLITE_DONE) {
        fail();
    }
}

void SqliteStatement::fail() const {
    throw StatsError(QStringLiteral("Die Klickstatistik „%1“ kann nicht gespeichert werden: %2")
                         .arg(m_file, QString::fromUtf8(sqlite3_errmsg(m_db))));
}

} // namespace kurz
