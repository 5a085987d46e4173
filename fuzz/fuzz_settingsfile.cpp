// LoadSettings on a kurz.ini of arbitrary bytes. It may fail only with the open error or the
// decoding error, and with the decoding error exactly when the bytes after an optional UTF-8 mark
// are not valid UTF-8. Otherwise its lines are the unscrambled text of the file. Whenever the
// first four lines make settings that SaveSettings accepts, saving them and loading the file
// again gives them back.

#include "FuzzSupport.h"
#include "KurzError.h"
#include "Scrambler.h"
#include "SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

namespace fz = kurz::fuzz;

// A folder in memory where there is one, for speed.
const QTemporaryDir& workFolder() {
    static const QTemporaryDir folder(QDir("/dev/shm").exists()
                                          ? QStringLiteral("/dev/shm/kurz-fuzz-XXXXXX")
                                          : QDir::tempPath() + QStringLiteral("/kurz-fuzz-XXXXXX"));
    fz::check(folder.isValid(), "a temporary folder for kurz.ini");
    return folder;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    fz::check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "kurz.ini can be written");
    fz::check(file.write(bytes) == bytes.size(), "kurz.ini can be written");
}

// The lines LoadSettings must give for the file's text.
QStringList expectedLines(const QString& fileText) {
    QString whole;
    for (const QString& line : fz::splitLines(fileText)) {
        whole += line + QStringLiteral("\r\n");
    }
    return fz::splitLines(kurz::VigenereDecrypt(whole, kurz::ConfigKey));
}

void checkSaveAndLoad(const QStringList& settings, const QString& path) {
    try {
        kurz::SaveSettings(path, settings[0], settings[1], settings[2], settings[3]);
    } catch (const kurz::InvalidSettingError&) {
        return;
    }
    const kurz::TextLineList back = kurz::LoadSettings(path);
    fz::check(back.count() >= 4 && back.lines().mid(0, 4) == settings, "saved settings load again",
              settings.join(u" | "));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fz::bytesOf(data, size);
    const QString path = workFolder().filePath(QStringLiteral("kurz.ini"));
    writeFile(path, bytes);
    const QByteArrayView body =
        bytes.startsWith("\xEF\xBB\xBF") ? QByteArrayView(bytes).sliced(3) : QByteArrayView(bytes);
    const std::optional<QString> text = fz::decodeUtf8Strict(body);
    kurz::TextLineList settings;
    try {
        settings = kurz::LoadSettings(path);
    } catch (const kurz::DecodingError& e) {
        fz::check(!text, "the decoding error only for invalid UTF-8", e.message());
        return 0;
    } catch (const kurz::OpenError&) {
        return 0;
    }
    fz::check(text.has_value(), "invalid UTF-8 fails with the decoding error");
    fz::check(settings.lines() == expectedLines(*text), "the lines are the unscrambled text");
    for (const QString& line : settings.lines()) {
        for (const QChar c : line) {
            fz::check(c.unicode() >= 9 && c.unicode() <= 255, "unscrambled characters are 9..255");
        }
    }
    if (settings.count() >= 4) {
        checkSaveAndLoad(settings.lines().mid(0, 4),
                         workFolder().filePath(QStringLiteral("saved.ini")));
    }
    return 0;
}
