/*
 * Turns the order numbers a record may carry into the one text to show. displayOrderNumber() takes
 * the first candidate that is not blank, and only the local number goes on through _formatLocal().
 * The back-office and serial numbers are trimmed but otherwise left as they are.
 */
#include "corvantakiosk/utils/display_order_number.h"

#include <QRegularExpression>
#include <QStringList>

namespace corvanta {

QString _formatLocal(const QString &text)
{
    if (!text.startsWith(QLatin1String("POS-")))
        return text;
    const QStringList parts = text.split(QLatin1Char('-'));
    // Exactly four parts means till, series and number can be told apart; any other count goes to
    // the prefix removal below.
    if (parts.size() == 4) {
        static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
        const QString &last = parts[3];
        QString number;
        if (digitsOnly.match(last).hasMatch()) {
            bool ok = false;
            // Reading it as a number drops leading zeros before the padding: "0042" becomes 42,
            // then "042".
            const qulonglong value = last.toULongLong(&ok);
            // A run of digits too long for a number keeps its digits.
            number = ok ? QString::number(value) : last;
            number = number.rightJustified(3, QLatin1Char('0'));
        } else {
            number = last.toUpper();
        }
        return QStringLiteral("1") + parts[2] + number;
    }
    // With more dashes only the till part goes: "POS-4-A-B-9" gives "1A-B-9".
    static const QRegularExpression prefix(QStringLiteral("^POS-[^-]+-"));
    QString rest = text;
    const QRegularExpressionMatch match = prefix.match(rest);
    if (match.hasMatch())
        rest.remove(0, match.capturedLength());
    return QStringLiteral("1") + rest;
}

QString displayOrderNumber(const std::optional<QString> &local,
    const std::optional<QString> &serial, const std::optional<QString> &display)
{
    if (display && !display->trimmed().isEmpty())
        return display->trimmed();
    if (local && !local->trimmed().isEmpty())
        return _formatLocal(local->trimmed());
    return serial ? serial->trimmed() : QString();
}

} // namespace corvanta
