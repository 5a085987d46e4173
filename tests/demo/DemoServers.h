#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The demo's FTP and PHP servers, started as ./run.sh --demo starts them
// (scripts/demo.sh --servers-only) over a fresh web space in a temporary folder. They stop when
// the fixture is destroyed: it closes their standard input and waits.
class DemoServers {
  public:
    DemoServers() = default;
    ~DemoServers();
    DemoServers(const DemoServers&) = delete;
    DemoServers& operator=(const DemoServers&) = delete;

    // Starts both servers with the FTP login user/password; false with *error set on failure.
    bool start(const QString& user, const QString& password, QString* error);

    QString webSpace() const { return m_dir.filePath(QStringLiteral("webspace")); }
    // A folder beside the web space, outside what the servers offer.
    QString outside() const { return m_dir.path(); }
    quint16 ftpPort() const { return m_ftpPort; }
    quint16 httpPort() const { return m_httpPort; }

  private:
    bool readPorts(QString* error);

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_ftpPort = 0;
    quint16 m_httpPort = 0;
};
