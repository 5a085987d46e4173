#pragma once

#include "Remote.h"

#include <QString>

namespace kurz {

// The answer of kurz-cli to a certificate or host key that kurz cannot vouch for. It never
// trusts silently: every command but "trust" refuses (Refuse), and "trust" (Confirm) trusts only
// a fingerprint given with --fingerprint that matches, or, without one, the answer "ja" typed on
// the terminal (standard input must be one). The question, fingerprint first, goes to standard
// error in every case. Called on the main thread.
class TerminalTrust {
  public:
    enum class Mode { Refuse, Confirm };

    TerminalTrust(Mode mode, QString fingerprint);

    bool ask(const TrustQuestion& question);

    // Whether a question came, and whether one was answered no.
    bool asked() const { return m_asked; }
    bool refused() const { return m_refused; }
    // The trust key of the last question answered yes; empty when none.
    const QString& trusted() const { return m_trusted; }

  private:
    bool refuse(const QString& why);
    bool confirmOnTerminal();

    Mode m_mode;
    QString m_fingerprint;
    bool m_asked = false;
    bool m_refused = false;
    QString m_trusted;
};

} // namespace kurz
