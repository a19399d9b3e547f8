#include "core_package/json/iso_date_time.h"

#include "core_package/json/json_errors.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace core::json {

namespace {

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

const QRegularExpression &isoPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"
                       R"((?:[Tt ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
                       R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    return pattern;
}

} // namespace

QString isoText(const QDateTime &dateTime, int microsecond)
{
    if (!dateTime.isValid())
        return {};
    const bool local = dateTime.timeSpec() == Qt::LocalTime;
    const QDateTime shown = local ? dateTime : dateTime.toUTC();
    const QDate date = shown.date();
    const QTime time = shown.time();

    QString text;
    const int year = date.year();
    if (year >= 0 && year <= 9999)
        text += QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    else
        text += (year < 0 ? QLatin1String("-") : QLatin1String("+"))
            + QStringLiteral("%1").arg(std::abs(year), 6, 10, QLatin1Char('0'));
    text += QLatin1Char('-') + twoDigits(date.month()) + QLatin1Char('-') + twoDigits(date.day());
    text += QLatin1Char('T') + twoDigits(time.hour()) + QLatin1Char(':') + twoDigits(time.minute())
        + QLatin1Char(':') + twoDigits(time.second());
    text += QStringLiteral(".%1").arg(time.msec(), 3, 10, QLatin1Char('0'));
    if (microsecond > 0)
        text += QStringLiteral("%1").arg(microsecond % 1000, 3, 10, QLatin1Char('0'));
    if (!local)
        text += QLatin1Char('Z');
    return text;
}

QString isoText(const DateTimeValue &value)
{
    return isoText(value.dateTime, value.microsecond);
}

std::optional<DateTimeValue> parseIsoDateTime(QStringView text)
{
    const QRegularExpressionMatch match = isoPattern().match(text);
    if (!match.hasMatch())
        return std::nullopt;

    const auto number = [&match](int group, int fallback = 0) {
        const QStringView captured = match.capturedView(group);
        return captured.isEmpty() ? fallback : captured.toInt();
    };
    const QDate date(number(1), number(2), number(3));
    if (!date.isValid())
        return std::nullopt;

    int millisecond = 0;
    int microsecond = 0;
    const QStringView fraction = match.capturedView(7);
    if (!fraction.isEmpty()) {
        // The first six digits count; later digits are dropped, not rounded.
        const QString six = fraction.left(6).toString().leftJustified(6, QLatin1Char('0'));
        const int micros = six.toInt();
        millisecond = micros / 1000;
        microsecond = micros % 1000;
    }
    const QTime time(number(4), number(5), number(6), millisecond);
    if (!time.isValid())
        return std::nullopt;

    const QStringView zone = match.capturedView(8);
    if (zone.isEmpty())
        return DateTimeValue(QDateTime(date, time, Qt::LocalTime), microsecond);

    QDateTime utc(date, time, Qt::UTC);
    if (!match.capturedView(9).isEmpty()) {
        const int hours = number(10);
        const int minutes = number(11);
        if (minutes > 59)
            return std::nullopt;
        const int offsetSeconds = (hours * 60 + minutes) * 60;
        const int sign = match.capturedView(9) == QLatin1String("-") ? -1 : 1;
        utc = utc.addSecs(-sign * offsetSeconds);
    }
    return DateTimeValue(utc, microsecond);
}

DateTimeValue parseIsoDateTimeOrThrow(QStringView text, const QString &field)
{
    if (auto value = parseIsoDateTime(text))
        return *value;
    throw JsonFormatError(QStringLiteral("\"%1\" is not an ISO 8601 date-time: %2")
                              .arg(field, text.left(64).toString()),
        text.toString());
}

} // namespace core::json
