#pragma once

#include "Dialogs.h"
#include "PublishRun.h"

#include <QString>
#include <exception>
#include <memory>
#include <optional>

namespace kurz {

struct WebSpaceServices;

// One new short link for the web space: the entry code → link into the table named
// tableName, then (checkRedirect) the question to the resolver whether baseAddress + code
// redirects to the link.
struct PublishRequest {
    // The kurz.ini in use: the local history of the table lies beside it.
    QString iniPath;
    Login login;
    QString tableName;
    QString baseAddress;
    QString code;
    QString link;
    bool checkRedirect = true;
};

// What a publish that went through found: why the resolver does not redirect the new short link
// as it should (German), or nullopt. Written by the worker, read once the run is over.
struct PublishResult {
    std::optional<QString> resolverFault;
};

// The status text while the resolver is asked after an upload.
inline const QString CheckingRedirectText = QStringLiteral("Prüfe die Weiterleitung …");

// The job of "Hochladen" for a PublishRun: the locked change of the remote table that adds the
// entry (AddEntry), then the resolver's answer, which a cancel no longer stops from being a
// success (the table is up).
PublishRun::Job PublishJob(const WebSpaceServices& services, const PublishRequest& request,
                           std::shared_ptr<PublishResult> result);

// How a failed publish is told to the user.
struct FailedPublish {
    enum class Shown {
        Cancelled,   // the status line says "Hochladen abgebrochen."; no box
        Message,     // a message box of type with text and button
        ErrorReport, // the default error report with text
    };
    Shown shown = Shown::ErrorReport;
    MessageType type = MessageType::Error;
    QString text;
    MessageButton button = MessageButton::Ok;
    // The code is taken: the code field opens again for another one.
    bool codeTaken = false;
};

// The one rule from a publish's failure to what the user is told: the box of the failing step,
// the refusal of the table or code, the cancel. A failure that is none of the publish's own
// (a table without lines, for one) gives the default error report of its message.
FailedPublish DescribeFailedPublish(std::exception_ptr failure);

} // namespace kurz
