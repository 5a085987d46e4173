#pragma once

#include <QString>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace kurz {

// One prepared statement on SQLite's own interface, for writing many rows fast: Qt SQL's
// per-row binding costs several microseconds, SQLite's well under one. Used on the handle of
// an open QSQLITE connection (QSqlDriver::handle), inside its transaction. Failures throw
// StatsError with "Die Klickstatistik „<file>“ kann nicht gespeichert werden: <SQLite's text>".
class SqliteStatement {
  public:
    SqliteStatement(sqlite3* db, const char* sql, QString file);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Binds the parameters 1, 2, … in order.
    SqliteStatement& bind(qint64 value);
    // The text is not copied: it must stay unchanged until run() returns.
    SqliteStatement& bind(std::string_view text);
    // Runs the statement with what is bound, then makes it ready for the next row.
    void run();

  private:
    [[noreturn]] void fail() const;

    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
    QString m_file;
    int m_next = 1;
};

} // namespace kurz
