/*
 * Shows Qt message boxes for messages, error reports and questions, and also offers the save
 * dialog and the beep. prepareBox sets up every box the same way: application-modal, plain text,
 * with CR turned into line breaks by displayText. runBox adds one button, blocks in exec() and
 * ignores the result. askQuestion builds its own box because it needs two buttons and must know
 * which one was clicked. Every box opens over m_parent, which stays null until setParentWidget is
 * called.
 */
#include "QtDialogs.h"

#include "KurzMessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>

namespace kurz {

namespace {

void prepareBox(KurzMessageBox& box, QMessageBox::Icon icon, const QString& caption,
                const QString& text) {
    box.setWindowModality(Qt::ApplicationModal);
    box.setIcon(icon);
    box.setWindowTitle(caption);
    // Plain text keeps markup-like characters in a message from being read as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setText(QtDialogs::displayText(text));
}

void runBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
            const QString& buttonText) {
    KurzMessageBox box(parent);
    prepareBox(box, icon, caption, text);
    QPushButton* button = box.addButton(buttonText, QMessageBox::AcceptRole);
    box.setDefaultButton(button);
    box.setEscapeButton(button);
    box.exec();
}

} // namespace

QString QtDialogs::displayText(const QString& text) {
    QString shown = text;
    // Each CR becomes LF, so "a\rb" shows as two lines; a CR LF pair becomes two LFs and so adds
    // an empty line.
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void QtDialogs::showMessage(MessageType type, const QString& text, MessageButton button) {
    // Critical and "Fehler" are the starting values, so every MessageType other than Information
    // and Warning is shown as an error.
    QMessageBox::Icon icon = QMessageBox::Critical;
    QString caption = QStringLiteral("Fehler");
    if (type == MessageType::Information) {
        icon = QMessageBox::Information;
        caption = QStringLiteral("Information");
    } else if (type == MessageType::Warning) {
        icon = QMessageBox::Warning;
        caption = QStringLiteral("Warnung");
    }
    runBox(m_parent, icon, caption, text,
           button == MessageButton::Abort ? QStringLiteral("&Abbrechen") : QStringLiteral("OK"));
}

void QtDialogs::showErrorReport(const QString& title, const QString& text) {
    runBox(m_parent, QMessageBox::Critical, title, text, QStringLiteral("OK"));
}

bool QtDialogs::askQuestion(const QString& caption, const QString& text,
                            const QString& acceptButton, const QString& rejectButton) {
    KurzMessageBox box(m_parent);
    prepareBox(box, QMessageBox::Question, caption, text);
    QPushButton* accept = box.addButton(acceptButton, QMessageBox::AcceptRole);
    QPushButton* reject = box.addButton(rejectButton, QMessageBox::RejectRole);
    // Enter and Esc both pick the reject button, so only a click on the accept button gives true.
    box.setDefaultButton(reject);
    box.setEscapeButton(reject);
    box.exec();
    // Compares button pointers; closing the box with Esc reports the escape button, which is
    // reject.
    return box.clickedButton() == accept;
}

void QtDialogs::beep() {
    QApplication::beep();
}

QString QtDialogs::askSaveFileName(const QString& caption, const QString& suggestedName,
                                   const QString& filter) {
    // The suggested name is joined to the home directory; QFileDialog returns an empty string when
    // the user cancels.
    return QFileDialog::getSaveFileName(m_parent, caption, QDir::home().filePath(suggestedName),
                                        filter);
}

} // namespace kurz
