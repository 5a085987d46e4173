// The program kurz-cli: the window's work on the command line, over the same application layer,
// kurz.ini, trust file and kurz-options.ini. Qt Core only: it runs without a display.
#include "CliArguments.h"
#include "CliKeyring.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "HandlerGuard.h"
#include "InterruptWatch.h"
#include "ProcessHardening.h"
#include "SettingsPlace.h"
#include "TerminalText.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char* argv[]) {
    // The password will be in memory: no core file may hold it.
    kurz::ForbidCoreDumps();
    QCoreApplication app(argc, argv);
    // Installed beside the window's program: the kurz.ini of the program file "kurz" in this
    // folder is the window's.
    const QString iniPath = kurz::SettingsFilePath(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kurz")));
    kurz::CliRequest request;
    try {
        request = kurz::ParseCliArguments(app.arguments().mid(1));
    } catch (...) {
        const QString message = kurz::FailureMessage(std::current_exception());
        std::fputs(kurz::TerminalLines(message).toUtf8().constData(), stderr);
        return kurz::Refused;
    }
    kurz::InterruptWatch interrupt;
    kurz::CliKeyring keyring;
    kurz::CommandLine commands(iniPath, keyring, interrupt);
    const int status = commands.run(request);
    return kurz::InterruptWatch::interrupted() && status != kurz::Done ? kurz::Interrupted : status;
}
