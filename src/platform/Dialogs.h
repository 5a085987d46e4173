#pragma once

#include <QString>

namespace kurz {

enum class MessageType { Information, Warning, Error };
enum class MessageButton { Ok, Abort };

// Message boxes, questions, the file chooser and the beep. The real one uses Qt widgets
// (src/platform/desktop); tests use a recorder.
class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // Information: caption "Information"; warning: caption "Warnung"; error: caption "Fehler".
    // Lines of text are separated by CR.
    virtual void showMessage(MessageType type, const QString& text, MessageButton button) = 0;
    // The default error report: caption = application title, error icon, button OK.
    virtual void showErrorReport(const QString& title, const QString& text) = 0;
    virtual void beep() = 0;
    // The file to save to, chosen by the user starting from suggestedName in the home folder;
    // filter names the file type ("PNG-Bild (*.png)"). Empty when the user cancels.
    virtual QString askSaveFileName(const QString& caption, const QString& suggestedName,
                                    const QString& filter) = 0;
    // A question with two buttons (a '&' marks the mnemonic letter): true for accept. The reject
    // button is the default and also answers Esc, so a hasty Enter or Esc never says yes.
    virtual bool askQuestion(const QString& caption, const QString& text,
                             const QString& acceptButton, const QString& rejectButton) = 0;
};

} // namespace kurz
