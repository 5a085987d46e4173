/*
 * Collects bound values row by row and, once RowsPerStatement rows are waiting, runs them through
 * one multi-row INSERT that is prepared once and reused. finish() writes the rest through a
 * statement prepared for exactly that many rows.
 */
#include "SqliteBatch.h"

namespace kurz {

SqliteBatch::SqliteBatch(sqlite3* db, std::string head, std::string row, std::string tail,
                         QString file)
    : m_db(db), m_head(std::move(head)), m_row(std::move(row)), m_tail(std::move(tail)),
      m_file(std::move(file)) {}

SqliteBatch& SqliteBatch::bind(qint64 value) {
    m_values.emplace_back(value);
    return *this;
}

SqliteBatch& SqliteBatch::bind(std::string_view text) {
    m_values.emplace_back(text);
    return *this;
}

void SqliteBatch::endRow() {
    // Values only pile up in m_values until the 64th row, and then a write runs; write() sets the
    // count back to 0.
    if (++m_rows < RowsPerStatement) {
        return;
    }
    if (!m_full) {
        m_full = std::make_unique<SqliteStatement>(m_db, sqlFor(RowsPerStatement).c_str(), m_file);
    }
    write(*m_full);
}

void SqliteBatch::finish() {
    if (m_rows == 0) {
        return;
    }
    SqliteStatement rest(m_db, sqlFor(m_rows).c_str(), m_file);
    write(rest);
}

std::string SqliteBatch::sqlFor(int rows) const {
    std::string sql = m_head + ' ' + m_row;
    // For 3 rows the text is "<head> <row>, <row>, <row> <tail>".
    for (int i = 1; i < rows; ++i) {
        sql += ", " + m_row;
    }
    return sql + ' ' + m_tail;
}

void SqliteBatch::write(SqliteStatement& statement) {
    for (const auto& value : m_values) {
        std::visit([&statement](auto bound) { statement.bind(bound); }, value);
    }
    statement.run();
    m_values.clear();
    m_rows = 0;
}

} // namespace kurz
