#pragma once

#include <QProcess>
#include <QString>

namespace bench {

// slowlink.py in a process of its own: a TCP proxy on 127.0.0.2 that delays every chunk by a
// fixed time each way, in front of one test server (and its passive ports, or with the client's
// PORT commands rewritten for the classic active kind). It ends with this object.
class SlowLink {
  public:
    struct Setup {
        int delayMs = 15;
        quint16 targetPort = 0; // on 127.0.0.1
        QString passivePorts;   // "LO-HI": forwarded at the same numbers
        bool active = false;    // rewrite PORT/EPRT on the control connection
        QString logPath;        // one line per chunk, see slowlink.py
        bool handshake = true;  // a new connection costs 1.5 round trips
    };

    explicit SlowLink(const Setup& setup);
    ~SlowLink();
    SlowLink(const SlowLink&) = delete;
    SlowLink& operator=(const SlowLink&) = delete;

    static constexpr const char* Host = "127.0.0.2";

    bool isRunning() const { return m_port != 0; }
    QString errorString() const { return m_error; }
    quint16 port() const { return m_port; }
    QString logPath() const { return m_logPath; }
    QString address() const { return QStringLiteral("%1:%2").arg(QLatin1String(Host)).arg(m_port); }
    // TCP connections made through the link since the log was last cleared.
    int connections() const;
    void clearLog() const;

  private:
    QProcess m_process;
    QString m_logPath;
    QString m_error;
    quint16 m_port = 0;
};

} // namespace bench
