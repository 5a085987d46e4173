#pragma once

#include "QrMatrix.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

namespace kurz {

class Clipboard;
class Dialogs;

// The QR code of one short link, large enough for a phone camera to read from the screen, with
// "Kopieren" (picture to the clipboard), "Als PNG speichern …" and "Als SVG speichern …".
// Throws QrTooLongError from the constructor when the link does not fit a QR code.
class QrDialog : public QDialog {
    Q_OBJECT
  public:
    QrDialog(const QString& shortLink, const QString& code, Dialogs& dialogs, Clipboard& clipboard,
             QWidget* parent = nullptr);

    // Pixels per module of the saved and copied picture.
    static constexpr int PictureModulePixels = 10;

    void copyPicture();
    void savePng();
    void saveSvg();

  private:
    // "QR-<code><extension>", from a safe character set.
    QString suggestedName(const QString& extension) const;
    // Runs action under the dialogs' guard: a failure is shown as an error box and the dialog
    // stays open.
    void guarded(const std::function<void()>& action);

    QString m_shortLink;
    QString m_code;
    Dialogs& m_dialogs;
    Clipboard& m_clipboard;
    QrMatrix m_matrix;
};

} // namespace kurz
