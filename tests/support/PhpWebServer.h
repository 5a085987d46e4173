#pragma once

#include <QProcess>
#include <QString>

// PHP's built-in web server (php -S) on 127.0.0.1 at a free port, over a web space folder, with
// the demo's router scripts/demo/router.php: every request goes to the web space's index.php, as
// .htaccess arranges it on Apache. Stopped when the fixture is destroyed.
class PhpWebServer {
  public:
    PhpWebServer() = default;
    ~PhpWebServer();
    PhpWebServer(const PhpWebServer&) = delete;
    PhpWebServer& operator=(const PhpWebServer&) = delete;

    // Starts the server over webSpace; false with errorString() set when it does not come up.
    bool start(const QString& webSpace);
    quint16 port() const { return m_port; }
    QString errorString() const { return m_error; }

  private:
    bool waitUntilUp();
    void stop();

    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};
