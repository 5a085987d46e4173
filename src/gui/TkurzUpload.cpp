// "Hochladen": the new entry into the remote link table off the window's thread, the short link
// into the clipboard once the table is up; the window's state while the publish runs, and its
// cancel.
#include "Tkurz.h"

#include "Clipboard.h"
#include "ErrorReport.h"
#include "FocusReturn.h"
#include "HandlerGuard.h"
#include "HostSetting.h"
#include "KurzError.h"
#include "LabeledEdit.h"
#include "OptionsFile.h"
#include "PublishFlow.h"
#include "PublishRun.h"
#include "ResolverCheck.h"
#include "TableEdit.h"
#include "TableEntry.h"
#include "TrustQuestionText.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace kurz {

const QString Tkurz::CancelledStatus = QStringLiteral("Hochladen abgebrochen.");

namespace {

// Tables up to this size move too fast for a percentage to be worth showing.
constexpr qint64 ProgressFromBytes = 64 * 1024;

} // namespace

void Tkurz::btuploadClick() {
    if (!edkurz->isEnabled()) {
        refuse(MessageType::Error, QStringLiteral("Bitte erst \"Verkürzen\"\r"
                                                  "dann gibt es auch was zum hochladen.\r") +
                                       AbortedLine);
    }
    const QString code = edkurz->text();
    const QString link = edmachkurz->text();
    checkEntryBeforeUpload(code, link);
    takeHostSetting();
    const bool checkRedirect = kurzOptions(m_iniPath).checkRedirect;
    edkurz->setEnabled(false);

    // Only a table that is up on the server makes the short link worth copying: it goes into the
    // clipboard the moment the table is in place, while the unlock and the question to the
    // resolver still run. Set once copied: null, or what the clipboard threw.
    std::optional<std::exception_ptr> copied;
    const auto copyLink = [this, &copied, &code] {
        if (copied) {
            return;
        }
        try {
            Clip->setText(m_settings.baseAddress + code);
            copied = std::exception_ptr();
        } catch (...) {
            copied = std::current_exception();
        }
    };
    const std::optional<QString> fault = publishEntry(code, link, checkRedirect, copyLink);
    copyLink();
    if (*copied) {
        lbresult->setText(QStringLiteral("Hochgeladen, aber nicht ins Klemmbrett kopiert"));
        std::rethrow_exception(*copied);
    }
    lbresult->setText(UploadedStatus);
    offerQrCode(code);
    if (fault) {
        m_services.dialogs.showMessage(MessageType::Warning,
                                       ResolverWarning(*fault, OptionsFileBeside(m_iniPath)),
                                       MessageButton::Ok);
    }
}

KurzOptions Tkurz::kurzOptions(const QString& iniPath) {
    try {
        return LoadKurzOptions(OptionsFileBeside(iniPath));
    } catch (const KurzError& refused) {
        refuse(MessageType::Error, refused.message() + QLatin1Char('\r') + AbortedLine);
    }
}

void Tkurz::checkEntryBeforeUpload(const QString& code, const QString& link) {
    // A code or link that would break the PHP table is refused before anything is sent; the code
    // field stays open for a corrected code.
    try {
        CheckEntry(code, link);
    } catch (const InvalidEntryError& refused) {
        refuse(MessageType::Error, refused.message() + QLatin1Char('\r') + AbortedLine);
    }
}

void Tkurz::takeHostSetting() {
    try {
        m_login = LoginOf(m_settings);
    } catch (const InvalidSettingError& refused) {
        refuse(MessageType::Error, refused.message() + QLatin1Char('\r') + AbortedLine);
    }
}

std::optional<QString> Tkurz::publishEntry(const QString& code, const QString& link,
                                           bool checkRedirect,
                                           const std::function<void()>& tableUp) {
    auto result = std::make_shared<PublishResult>();
    PublishRun run(
        PublishJob(m_services.webSpace,
                   PublishRequest{.iniPath = settingsPath(),
                                  .login = m_login,
                                  .tableName = m_remoteFileName,
                                  .baseAddress = m_settings.baseAddress,
                                  .code = code,
                                  .link = link,
                                  .checkRedirect = checkRedirect},
                   result),
        PublishReports{
            .step = [this](PublishStep step) { showPublishStep(step); },
            .note = [this](const QString& note) { lbresult->setText(note); },
            .progress = [this](qint64 done, qint64 total) { showProgress(done, total); },
            .askTrust = [this](const TrustQuestion& question) { return askTrust(question); },
            .tableUp = tableUp,
        });
    const QString statusBefore = lbresult->text();
    const std::exception_ptr failure = waitDisabled(run, &Tkurz::setPublishing);
    if (failure) {
        // The steps' texts go; the box tells what happened.
        lbresult->setText(statusBefore);
        showFailedPublish(failure);
    }
    return result->resolverFault;
}

bool Tkurz::askTrust(const TrustQuestion& question) {
    return m_services.dialogs.askQuestion(windowTitle(), TrustQuestionText(question),
                                          QStringLiteral("&Vertrauen"),
                                          QStringLiteral("Abbrechen"));
}

void Tkurz::showFailedPublish(std::exception_ptr failure) {
    const FailedPublish failed = DescribeFailedPublish(failure);
    switch (failed.shown) {
    case FailedPublish::Shown::Cancelled:
        lbresult->setText(CancelledStatus);
        break;
    case FailedPublish::Shown::Message:
        // A taken code: the code field opens again for another code.
        edkurz->setEnabled(failed.codeTaken);
        m_services.dialogs.showMessage(failed.type, failed.text, failed.button);
        break;
    case FailedPublish::Shown::ErrorReport:
        m_services.dialogs.showErrorReport(m_applicationTitle, failed.text);
        break;
    }
    throw SilentAbort{};
}

std::exception_ptr Tkurz::waitDisabled(PublishRun& run, void (Tkurz::*setRunning)(PublishRun*)) {
    FocusReturn focus(this);
    (this->*setRunning)(&run);
    focus.moved();
    const std::exception_ptr failure = run.wait();
    (this->*setRunning)(nullptr);
    focus.restore();
    return failure;
}

void Tkurz::setPublishing(PublishRun* run) {
    m_publish = run;
    const bool idle = run == nullptr;
    for (QWidget* control : {static_cast<QWidget*>(btKuerzen), static_cast<QWidget*>(btupload),
                             static_cast<QWidget*>(btKonfig), static_cast<QWidget*>(Card2)}) {
        control->setEnabled(idle);
    }
}

void Tkurz::showPublishStep(PublishStep step) {
    switch (step) {
    case PublishStep::Connect:
        m_stepText = QStringLiteral("Verbinde mit ") + m_login.host.host + QStringLiteral(" …");
        break;
    case PublishStep::Lock:
        m_stepText = QStringLiteral("Sperre die Link-Tabelle für andere Uploads …");
        break;
    case PublishStep::Download:
        m_stepText = QStringLiteral("Lade Link-Tabelle …");
        break;
    case PublishStep::Upload:
        m_stepText = QStringLiteral("Lade hoch …");
        break;
    case PublishStep::Change:
    case PublishStep::Done:
        return;
    }
    lbresult->setText(m_stepText);
}

void Tkurz::showProgress(qint64 done, qint64 total) {
    if (total > ProgressFromBytes && m_publish) {
        lbresult->setText(m_stepText + QStringLiteral(" %1 %").arg(done * 100 / total));
    }
}

bool Tkurz::confirmCancel() {
    if (!m_publish) {
        return true;
    }
    const bool cancel = m_services.dialogs.askQuestion(
        QStringLiteral("Hochladen abbrechen"), QStringLiteral("Hochladen abbrechen?"),
        QStringLiteral("&Ja"), QStringLiteral("&Nein"));
    if (cancel && m_publish) {
        m_publish->cancel();
    }
    return cancel;
}

void Tkurz::btExitClick() {
    if (!confirmCancel()) {
        return;
    }
    // Takes effect once this handler has returned to the event loop; a publish that runs ends
    // at once, cancelled.
    QCoreApplication::quit();
}

void Tkurz::closeEvent(QCloseEvent* event) {
    if (m_check) {
        // The check changes nothing on the server: it stops without a question.
        m_check->cancel();
    }
    if (confirmCancel()) {
        event->accept();
    } else {
        event->ignore();
    }
}

void Tkurz::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_publish) {
        confirmCancel();
        return;
    }
    if (event->key() == Qt::Key_Escape && m_check) {
        m_check->cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace kurz
