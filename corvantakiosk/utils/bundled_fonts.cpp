/*
 * Registers font files with Qt one at a time and gathers their family names, passing over files
 * that fail.
 */
#include "corvantakiosk/utils/bundled_fonts.h"

#include "corvantakiosk/utils/diagnostics.h"

#include <QDir>
#include <QFontDatabase>

namespace corvanta {

QStringList loadBundledFonts(const QString &assetsPath)
{
    QStringList families;
    const QDir folder(assetsPath + QStringLiteral("/fonts"));
    // Sorting by name keeps the order of the returned families stable; a missing folder gives no
    // files.
    const QStringList files = folder.entryList(
        {QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        const int id = QFontDatabase::addApplicationFont(folder.filePath(file));
        if (id < 0) {
            diag(QStringLiteral("Could not load the font ") + file);
            continue;
        }
        for (const QString &family : QFontDatabase::applicationFontFamilies(id)) {
            // Several files, such as regular and bold, may share a family.
            if (!families.contains(family))
                families << family;
        }
    }
    return families;
}

} // namespace corvanta
