#pragma once

#include "KurzError.h"

#include <exception>

namespace kurz {

// The user stopped the work with a Remote (RemoteHooks::cancelled); the remote table is the old
// whole one or the new whole one.
struct PublishCancelled {};

// Whether failure, the end of a job, is the user's stop.
inline bool IsCancel(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const PublishCancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

// A failure of the FTP kinds (classic, passive, FTPES: FtpRemote, TlsTrust); the message is
// German and never holds the password.
class FtpError : public KurzError {
    using KurzError::KurzError;
};

// A failure of the SFTP kind (SftpRemote); the message is German and never holds the password.
class SftpError : public KurzError {
    using KurzError::KurzError;
};

// An SFTP server showed another host key than the trusted one: perhaps someone poses as it.
class HostKeyChangedError : public SftpError {
    using SftpError::SftpError;
};

// A failure shared by every connection kind before a server is asked (a file name that cannot
// be sent, a connection that cannot be prepared); German, never holds the password.
class TransferError : public KurzError {
    using KurzError::KurzError;
};

} // namespace kurz
