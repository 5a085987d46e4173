#pragma once

#include "SqliteStatement.h"

#include <QString>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

namespace kurz {

// Many rows of one INSERT written a batch at a time: "INSERT … VALUES (…), (…), … <tail>" with
// RowsPerStatement rows takes one step of SQLite where a row each would take as many, which
// halves the cost of a bulk write. The values are kept until the batch runs; texts are not
// copied and must stay unchanged until finish() returns. Failures throw as SqliteStatement's.
class SqliteBatch {
  public:
    static constexpr int RowsPerStatement = 64;

    // head: "INSERT INTO t VALUES", row: "(?, ?, ?)", tail: what follows the rows ("ON CONFLICT
    // …"), all of them constant for the batch's life.
    SqliteBatch(sqlite3* db, std::string head, std::string row, std::string tail, QString file);

    SqliteBatch& bind(qint64 value);
    SqliteBatch& bind(std::string_view text);
    // Ends the row bound since the last one; a full batch is written.
    void endRow();
    // Writes the rows still waiting.
    void finish();

  private:
    std::string sqlFor(int rows) const;
    void write(SqliteStatement& statement);

    sqlite3* m_db;
    std::string m_head;
    std::string m_row;
    std::string m_tail;
    QString m_file;
    std::unique_ptr<SqliteStatement> m_full; // for RowsPerStatement rows, made at the first
    std::vector<std::variant<qint64, std::string_view>> m_values;
    int m_rows = 0;
};

} // namespace kurz
