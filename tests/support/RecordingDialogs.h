#pragma once

#include "Dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Records every message box, error report and beep instead of showing them.
class RecordingDialogs : public kurz::Dialogs {
  public:
    enum class Kind { Message, ErrorReport, Beep };
    struct Shown {
        Kind kind;
        kurz::MessageType type = kurz::MessageType::Warning;
        kurz::MessageButton button = kurz::MessageButton::Ok;
        QString title; // error reports only
        QString text;
    };

    void showMessage(kurz::MessageType type, const QString& text,
                     kurz::MessageButton button) override {
        shown.append({Kind::Message, type, button, {}, text});
    }
    void showErrorReport(const QString& title, const QString& text) override {
        shown.append(
            {Kind::ErrorReport, kurz::MessageType::Error, kurz::MessageButton::Ok, title, text});
    }
    void beep() override { shown.append({Kind::Beep, {}, {}, {}, {}}); }
    // File choosers are answered from saveFileAnswers (the first one left; empty: cancelled),
    // and recorded in asked.
    QString askSaveFileName(const QString& caption, const QString& suggestedName,
                            const QString& filter) override {
        asked.append(caption + QStringLiteral(" [") + suggestedName + QStringLiteral("; ") +
                     filter + QLatin1Char(']'));
        return saveFileAnswers.isEmpty() ? QString() : saveFileAnswers.takeFirst();
    }
    // Answered by questionAnswer, recorded in asked as "<caption>: <text> [<accept>|<reject>]";
    // whenAsked runs first (a test looks there on which thread the question came).
    bool askQuestion(const QString& caption, const QString& text, const QString& acceptButton,
                     const QString& rejectButton) override {
        if (whenAsked) {
            whenAsked();
        }
        asked.append(caption + QStringLiteral(": ") + text +
                     QStringLiteral(" [%1|%2]").arg(acceptButton, rejectButton));
        return questionAnswer;
    }

    int beeps() const {
        int count = 0;
        for (const Shown& item : shown) {
            count += item.kind == Kind::Beep;
        }
        return count;
    }

    // Everything shown as one line each: a message box's text, "<title>: <text>" for an error
    // report, "(beep)" for a beep; easy to compare and readable when a comparison fails.
    QStringList texts() const {
        QStringList lines;
        for (const Shown& item : shown) {
            switch (item.kind) {
            case Kind::Message:
                lines.append(item.text);
                break;
            case Kind::ErrorReport:
                lines.append(item.title + QStringLiteral(": ") + item.text);
                break;
            case Kind::Beep:
                lines.append(QStringLiteral("(beep)"));
                break;
            }
        }
        return lines;
    }

    // The one thing shown, in the words of box() or report(); when not exactly one thing was
    // shown, how many and what. One comparison checks the kind, type, button, title and text:
    //   QCOMPARE(dialogs.single(), RecordingDialogs::box(MessageType::Error, MessageButton::Ok,
    //   text));
    QString single() const {
        if (shown.size() != 1) {
            return QStringLiteral("%1 shown: %2")
                .arg(shown.size())
                .arg(texts().join(QStringLiteral(" | ")));
        }
        const Shown& one = shown.first();
        switch (one.kind) {
        case Kind::Message:
            return box(one.type, one.button, one.text);
        case Kind::ErrorReport:
            return report(one.title, one.text);
        case Kind::Beep:
            break;
        }
        return QStringLiteral("(beep)");
    }
    static QString box(kurz::MessageType type, kurz::MessageButton button, const QString& text) {
        return QStringLiteral("%1 box with %2: %3")
            .arg(type == kurz::MessageType::Error     ? QStringLiteral("error")
                 : type == kurz::MessageType::Warning ? QStringLiteral("warning")
                                                      : QStringLiteral("information"),
                 button == kurz::MessageButton::Abort ? QStringLiteral("Abort")
                                                      : QStringLiteral("OK"),
                 text);
    }
    static QString report(const QString& title, const QString& text) {
        return QStringLiteral("error report \"%1\": %2").arg(title, text);
    }

    QList<Shown> shown;
    QStringList asked;
    bool questionAnswer = false;
    std::function<void()> whenAsked;
    QStringList saveFileAnswers;
};
