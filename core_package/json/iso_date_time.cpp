#include "core_package/json/iso_date_time.h"

#include "core_package/json/json_errors.h"
#include "core_package/json/local_time_zone.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <chrono>
#include <ctime>

#if defined(__GLIBC__)
#include <cstdlib>
#include <sys/stat.h>
#endif

namespace core::json {

namespace {

// Writes `value` (not negative) in decimal, padded with zeros to at least `width` digits.
char *padded(char *out, qint64 value, int width)
{
    char digits[20];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = count; i < width; ++i)
        *out++ = '0';
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

const QRegularExpression &isoPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"
                       R"((?:[Tt ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
                       R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    return pattern;
}

#if defined(__GLIBC__)
// The zone file the C library reads when TZ is unset, and the value of TZ that names it (the
// one value that Qt's own time zone code also takes for the system's zone).
constexpr const char *zoneFile = "/etc/localtime";
constexpr const char *zoneFileSetting = ":/etc/localtime";

struct ZoneFileState
{
    bool following = false; // TZ was unset and now names the zone file
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};
    std::chrono::steady_clock::time_point nextLook {};
};

ZoneFileState &zoneFileState()
{
    static ZoneFileState state;
    return state;
}

// Whether the zone file differs from the one seen last (stat follows a re-pointed link).
bool zoneFileChanged(ZoneFileState &state)
{
    struct stat info = {};
    const bool exists = ::stat(zoneFile, &info) == 0;
    const bool changed = exists != state.known
        || (exists
            && (info.st_dev != state.device || info.st_ino != state.inode
                || info.st_size != state.size || info.st_mtim.tv_sec != state.modified.tv_sec
                || info.st_mtim.tv_nsec != state.modified.tv_nsec));
    state.known = exists;
    state.device = info.st_dev;
    state.inode = info.st_ino;
    state.size = info.st_size;
    state.modified = info.st_mtim;
    return changed;
}
#endif

} // namespace

void followSystemTimeZone()
{
#if defined(__GLIBC__)
    static bool decided = false;
    ZoneFileState &state = zoneFileState();
    if (!decided) {
        decided = true;
        if (std::getenv("TZ"))
            return; // set from outside: the C library reads it once already
        zoneFileChanged(state);
        ::setenv("TZ", zoneFileSetting, 1);
        ::tzset();
        state.following = true;
        state.nextLook = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        return;
    }
    if (!state.following)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now < state.nextLook)
        return;
    state.nextLook = now + std::chrono::seconds(1);
    if (!zoneFileChanged(state))
        return;
    // The C library reads the file again only when TZ changes: pass through UTC and back.
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    ::setenv("TZ", zoneFileSetting, 1);
    ::tzset();
#endif
}

QString isoText(const QDateTime &dateTime, int microsecond)
{
    if (!dateTime.isValid())
        return {};
    const bool local = dateTime.timeSpec() == Qt::LocalTime;
    const QDateTime shown = local ? dateTime : dateTime.toUTC();
    const QDate date = shown.date();
    const QTime time = shown.time();

    // Written into a buffer of its own and made into the text once: a menu save writes this
    // for every row it makes.
    char buffer[48];
    char *out = buffer;
    const int year = date.year();
    if (year >= 0 && year <= 9999) {
        out = padded(out, year, 4);
    } else {
        *out++ = year < 0 ? '-' : '+';
        out = padded(out, std::abs(qint64(year)), 6);
    }
    *out++ = '-';
    out = padded(out, date.month(), 2);
    *out++ = '-';
    out = padded(out, date.day(), 2);
    *out++ = 'T';
    out = padded(out, time.hour(), 2);
    *out++ = ':';
    out = padded(out, time.minute(), 2);
    *out++ = ':';
    out = padded(out, time.second(), 2);
    *out++ = '.';
    out = padded(out, time.msec(), 3);
    if (microsecond > 0)
        out = padded(out, microsecond % 1000, 3);
    if (!local)
        *out++ = 'Z';
    return QString::fromLatin1(buffer, qsizetype(out - buffer));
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
    if (zone.isEmpty()) {
        followSystemTimeZone();
        return DateTimeValue(QDateTime(date, time, Qt::LocalTime), microsecond);
    }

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
