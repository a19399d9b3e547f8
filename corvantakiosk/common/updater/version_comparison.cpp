/*
 * Compares version strings by number rather than as text, so 1.10.0 ranks above 1.9.0. A
 * digits-only candidate is measured against the current major version; other candidates are
 * compared part by part.
 */
#include "corvantakiosk/common/updater/version_comparison.h"

#include "corvantakiosk/utils/diagnostics.h"

#include <QStringList>

#include <array>
#include <stdexcept>

namespace corvanta::updater {

namespace {

qint64 partValue(const QString &part)
{
    bool ok = false;
    const qint64 value = part.toLongLong(&ok);
    return ok ? value : 0;
}

bool digitsOnly(const QString &text)
{
    // An empty candidate therefore takes the dotted path and counts as 0.0.0.
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

std::array<qint64, 3> firstThree(const QString &version)
{
    std::array<qint64, 3> parts {0, 0, 0};
    const QStringList split = version.split(u'.');
    for (int i = 0; i < 3 && i < split.size(); ++i)
        parts[size_t(i)] = partValue(split[i]);
    return parts;
}

} // namespace

bool isNewerVersion(const QString &current, const QString &candidate)
{
    try {
        if (current == candidate)
            return false;
        // With current "2.5.1", candidate "3" is newer (2 < 3), while "2" is not.
        if (digitsOnly(candidate)) {
            bool ok = false;
            const qint64 major = candidate.toLongLong(&ok);
            // Digits alone can only fail to convert by overflowing; the catch below turns this
            // into false.
            if (!ok)
                throw std::out_of_range("version number out of range: " + candidate.toStdString());
            return partValue(current.split(u'.').first()) < major;
        }
        const auto now = firstThree(current);
        const auto offered = firstThree(candidate);
        // The first differing part decides: from 1.4.9 to 1.5.0, 5 > 4 gives true and the third
        // part is never compared.
        for (size_t i = 0; i < 3; ++i) {
            if (offered[i] != now[i])
                return offered[i] > now[i];
        }
        return false;
    } catch (const std::exception &error) {
        diag(QStringLiteral("Error comparing versions: ") + QString::fromUtf8(error.what()));
        return false;
    }
}

} // namespace corvanta::updater
