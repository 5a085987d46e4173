#pragma once

#include "LinkTable.h"

#include <QString>
#include <memory>

namespace kurz {

class FtpClient;

// The link table config.php over the FTP client: one connection for the download, and for a
// change one to download and one to upload, as "Hochladen" does.
class FtpLinkTable : public LinkTable {
  public:
    explicit FtpLinkTable(std::unique_ptr<FtpClient> ftp,
                          QString tableName = QStringLiteral("config.php"));
    ~FtpLinkTable() override;

    QByteArray download(const std::function<void(qint64, qint64)>& progress) override;
    void change(const std::function<void(const QByteArray&, TextLineList&)>& edit) override;

  private:
    std::unique_ptr<FtpClient> m_ftp;
    QString m_tableName;
};

} // namespace kurz
