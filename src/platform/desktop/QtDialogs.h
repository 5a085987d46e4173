#pragma once

#include "Dialogs.h"

#include <QPointer>
#include <QWidget>

namespace kurz {

// Message boxes, questions and the beep on Qt Widgets. Each box is modal for the whole program
// and shows its text as plain text. A message box has one button that is also the default and
// the Esc button; a question has two, the reject button being the default and the Esc button.
class QtDialogs : public Dialogs {
  public:
    // The window over which the boxes appear; until it is set they are centred on the screen.
    void setParentWidget(QWidget* parent) { m_parent = parent; }

    void showMessage(MessageType type, const QString& text, MessageButton button) override;
    void showErrorReport(const QString& title, const QString& text) override;
    void beep() override;
    QString askSaveFileName(const QString& caption, const QString& suggestedName,
                            const QString& filter) override;
    bool askQuestion(const QString& caption, const QString& text, const QString& acceptButton,
                     const QString& rejectButton) override;

    // The box text as Qt draws it: the lines separated by CR become separate lines.
    static QString displayText(const QString& text);

  private:
    QPointer<QWidget> m_parent;
};

} // namespace kurz
