// The published links: the QR code of a short link.
#include "Tkurz.h"

#include "ClickLabel.h"
#include "QrDialog.h"

namespace kurz {

void Tkurz::offerQrCode(const QString& code) {
    m_qrCode = code;
    lbQrCode->setToolTip(QStringLiteral("QR-Code für ") + m_baseAddress + code);
    lbQrCode->show();
}

void Tkurz::lbQrCodeClick() {
    // The dialog is not modal: the window goes on while it is open.
    auto* dialog = new QrDialog(m_baseAddress + m_qrCode, m_qrCode, m_services.dialogs,
                                m_services.clipboard, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

} // namespace kurz
