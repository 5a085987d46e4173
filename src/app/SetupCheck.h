#pragma once

#include "Dialogs.h"
#include "PublishRun.h"
#include "Remote.h"
#include "Settings.h"
#include "WebProbe.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kurz {

// One step of the settings check and how it went; detail is German.
struct CheckedStep {
    enum class Outcome { Passed, Failed, NotChecked };
    QString name;
    Outcome outcome = Outcome::NotChecked;
    QString detail;
    // The failure may be an attack (a changed host key): shown as an error, not a warning.
    bool alarming = false;
};

// What the check reaches outside itself; the window wires the program's Remotes and the web
// request, tests may hand in their own.
struct SetupCheckServices {
    std::function<std::unique_ptr<Remote>(const Login&)> makeRemote;
    std::function<WebAnswer(const QString& address)> requestWeb;
};

// Checks the whole chain of a short link with the given settings, one step after the other:
// "Anmeldung" (the Host setting taken apart, connect and log in with its connection kind),
// "Link-Tabelle" (download tableName and check it as a publish does: CheckTable), "Weiterleitung"
// (request the base address plus the newest code of the table whose entry the resolver serves,
// and expect the redirect to that code's link; a base address that BaseAddressEndWarning names
// fails this step even on an empty table). A step after a failed one is not checked. Nothing
// is changed on the server: no lock, no upload. PublishCancelled passes through when the user stops
// the check.
std::vector<CheckedStep> CheckSetup(const Settings& settings, const QString& tableName,
                                    const SetupCheckServices& services);

struct WebSpaceServices;

// The settings check as a job for a PublishRun over services; the steps go into steps, read once
// the run is over.
PublishRun::Job SetupCheckJob(const WebSpaceServices& services, const Settings& settings,
                              const QString& tableName,
                              std::shared_ptr<std::vector<CheckedStep>> steps);

// Why answer is not the redirect from address to link (German); nullopt when it is. link is the
// value in the table; the resolver sends it as RedirectLocation(link).
std::optional<QString> RedirectFault(const WebAnswer& answer, const QString& address,
                                     const QString& link);

// The steps as the lines of one message: "✓ Anmeldung: …", "✗ …", "– …: nicht geprüft …".
QString SetupCheckReport(const std::vector<CheckedStep>& steps);

// The kind of box for the report: an error when a failure may be an attack, a warning when a
// step failed, else information.
MessageType SetupCheckMessageType(const std::vector<CheckedStep>& steps);

// Whether a step failed (a step not checked after passed ones is no failure: an empty table).
bool SetupCheckFailed(const std::vector<CheckedStep>& steps);

} // namespace kurz
