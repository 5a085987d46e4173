/*
 * Gives the link table over an FTP client. download opens a session, fetches the named file and
 * closes it. change downloads first, lets the edit work on both the raw bytes and the parsed
 * lines, then opens a second session to upload the lines.
 */
#include "FtpLinkTable.h"

#include "FtpSession.h"
#include "TextLineList.h"

namespace kurz {

FtpLinkTable::FtpLinkTable(std::unique_ptr<FtpClient> ftp, QString tableName)
    : m_ftp(std::move(ftp)), m_tableName(std::move(tableName)) {}

FtpLinkTable::~FtpLinkTable() = default;

QByteArray FtpLinkTable::download(const std::function<void(qint64, qint64)>& progress) {
    // A total of -1 tells the listener that the size is not yet known.
    progress(0, -1);
    FtpSession session(*m_ftp);
    QByteArray bytes = session.client().Get(m_tableName);
    session.close();
    progress(bytes.size(), bytes.size());
    return bytes;
}

void FtpLinkTable::change(const std::function<void(const QByteArray&, TextLineList&)>& edit) {
    const QByteArray bytes = download([](qint64, qint64) {});
    TextLineList table;
    table.loadFromBytes(bytes);
    edit(bytes, table);
    FtpSession session(*m_ftp);
    session.client().Put(table.saveToBytes(), m_tableName);
    session.close();
}

} // namespace kurz
