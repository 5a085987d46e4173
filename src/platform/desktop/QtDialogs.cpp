#include "QtDialogs.h"

#include "KurzMessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>

namespace kurz {

namespace {

void runBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
            const QString& buttonText) {
    KurzMessageBox box(parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.setIcon(icon);
    box.setWindowTitle(caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(QtDialogs::displayText(text));
    QPushButton* button = box.addButton(buttonText, QMessageBox::AcceptRole);
    box.setDefaultButton(button);
    box.setEscapeButton(button);
    box.exec();
}

} // namespace

QString QtDialogs::displayText(const QString& text) {
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void QtDialogs::showMessage(MessageType type, const QString& text, MessageButton button) {
    const bool warning = type == MessageType::Warning;
    runBox(m_parent, warning ? QMessageBox::Warning : QMessageBox::Critical,
           warning ? QStringLiteral("Warnung") : QStringLiteral("Fehler"), text,
           button == MessageButton::Abort ? QStringLiteral("&Abbrechen") : QStringLiteral("OK"));
}

void QtDialogs::showErrorReport(const QString& title, const QString& text) {
    runBox(m_parent, QMessageBox::Critical, title, text, QStringLiteral("OK"));
}

void QtDialogs::beep() {
    QApplication::beep();
}

bool QtDialogs::askYesNo(const QString& text) {
    KurzMessageBox box(m_parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(QStringLiteral("Frage"));
    box.setTextFormat(Qt::PlainText);
    box.setText(displayText(text));
    QPushButton* yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

QString QtDialogs::askSaveFileName(const QString& caption, const QString& suggestedName,
                                   const QString& filter) {
    return QFileDialog::getSaveFileName(m_parent, caption, QDir::home().filePath(suggestedName),
                                        filter);
}

} // namespace kurz
