#include "LookAlike.h"

namespace kurz {

QString LookAlikes(QStringView character) {
    QString lookAlikes;
    for (const auto form : {QString::NormalizationForm_KC, QString::NormalizationForm_KD}) {
        const QString normalized = character.toString().normalized(form);
        if (!normalized.isEmpty() && !normalized.front().isSurrogate() && normalized != character) {
            lookAlikes.append(normalized.front());
        }
    }
    return lookAlikes;
}

} // namespace kurz
