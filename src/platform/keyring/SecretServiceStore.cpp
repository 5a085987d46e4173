/*
 * Keeps passwords in the desktop keyring through QtKeychain. Each operation is one stack-allocated
 * job under the service name Service, which run() starts and then waits for. A missing entry is a
 * normal result: read returns nullopt and remove treats it as done. Every other error becomes a
 * KeyringError whose text failure() builds. available() reads a key that is never written, so both
 * success and not-found show that a keyring answered.
 */
#include "SecretServiceStore.h"

#include "KurzError.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace kurz {

namespace {

const QString Service = QStringLiteral("kurz");
// A key that is never written: reading it tells whether a keyring answers.
const QString ProbeKey = QStringLiteral("kurz-probe");

// Starts the job and waits until it has finished.
void run(QKeychain::Job& job) {
    // Set inside the slot in case finished is emitted during start(); exec() would otherwise wait
    // for a quit that already happened.
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    // The job lives on the caller's stack, so it must not delete itself; its error and data are
    // read after run returns.
    job.setAutoDelete(false);
    // With no keyring the job fails instead of storing the password somewhere else.
    job.setInsecureFallback(false);
    job.start();
    if (!finished) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

// The keyring's failure in the user's words; the system's own text where it has one.
KeyringError failure(const QString& what, const QKeychain::Job& job) {
    QString reason;
    switch (job.error()) {
    case QKeychain::NoBackendAvailable:
        reason = QStringLiteral("Es ist kein Schlüsselbund erreichbar.");
        break;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        reason = QStringLiteral("Der Schlüsselbund hat den Zugriff abgelehnt.");
        break;
    default:
        reason = job.errorString();
        break;
    }
    // Example: "Das Passwort kann nicht im Schlüsselbund gespeichert werden." followed by a space
    // and the reason.
    return KeyringError(what + QLatin1Char(' ') + reason);
}

} // namespace

bool SecretServiceStore::available() {
    QKeychain::ReadPasswordJob job(Service);
    job.setKey(ProbeKey);
    run(job);
    return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
}

std::optional<QString> SecretServiceStore::read(const QString& key) {
    QKeychain::ReadPasswordJob job(Service);
    job.setKey(key);
    run(job);
    // Keeps a missing entry apart from a stored empty password.
    if (job.error() == QKeychain::EntryNotFound) {
        return std::nullopt;
    }
    if (job.error() != QKeychain::NoError) {
        throw failure(
            QStringLiteral("Das Passwort kann nicht aus dem Schlüsselbund gelesen werden."), job);
    }
    return job.textData();
}

void SecretServiceStore::write(const QString& key, const QString& password) {
    QKeychain::WritePasswordJob job(Service);
    job.setKey(key);
    job.setTextData(password);
    run(job);
    if (job.error() != QKeychain::NoError) {
        throw failure(
            QStringLiteral("Das Passwort kann nicht im Schlüsselbund gespeichert werden."), job);
    }
}

void SecretServiceStore::remove(const QString& key) {
    QKeychain::DeletePasswordJob job(Service);
    job.setKey(key);
    run(job);
    // Removing an absent key counts as success, so remove can be repeated.
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound) {
        throw failure(
            QStringLiteral("Das Passwort kann nicht aus dem Schlüsselbund entfernt werden."), job);
    }
}

} // namespace kurz
