#include "corvantakiosk/services/app_logger.h"

#include "corvantakiosk/utils/diagnostics.h"
#include "platform/folders/app_folders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <exception>

namespace corvanta {

namespace {

struct LoggerState
{
    std::optional<QString> folder;
    QString version;
    AppLogger::TimeSource timeSource;
};

LoggerState &state()
{
    static LoggerState s;
    return s;
}

qint64 nowMicros()
{
    if (state().timeSource)
        return state().timeSource();
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Local date and time of a microsecond timestamp, split so that the sub-millisecond part
// survives (QDateTime stops at milliseconds).
struct LocalTime
{
    QDateTime dateTime;
    int micros = 0;
};

LocalTime localTime(qint64 micros)
{
    qint64 millis = micros / 1000;
    int rest = int(micros % 1000);
    if (rest < 0) {
        rest += 1000;
        --millis;
    }
    return {QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime), rest};
}

void console(const QString &line)
{
    diag(line);
}

} // namespace

QString logLevelText(LogLevel level)
{
    switch (level) {
    case LogLevel::info:
        return QStringLiteral("INFO");
    case LogLevel::warn:
        return QStringLiteral("WARN");
    case LogLevel::error:
        return QStringLiteral("ERROR");
    }
    return QStringLiteral("INFO");
}

void AppLogger::initialize(const QString &version)
{
    if (!version.isEmpty())
        state().version = version;
    try {
        // The logs folder beside the other application-support files ("\" on Windows).
        const QString folder = platform::AppFolders::applicationSupport() + QStringLiteral("/logs");
        QDir dir(folder);
        if (!dir.exists() && !QDir().mkpath(folder))
            throw std::runtime_error("cannot create the folder " + folder.toStdString());
        if (!QFileInfo(folder).isDir())
            throw std::runtime_error(folder.toStdString() + " is not a folder");
        state().folder = folder;
        _enforceFileCap();
        const QString shownVersion
            = state().version.isEmpty() ? QStringLiteral("unknown") : state().version;
        log(QStringLiteral("AppLogger initialised | logs=") + folder + QStringLiteral(" | version=")
            + shownVersion);
    } catch (const std::exception &e) {
        state().folder.reset();
        console(QStringLiteral("[AppLogger] Failed to initialise: ") + QString::fromUtf8(e.what()));
    }
}

void AppLogger::log(const QString &message, LogLevel level)
{
    const QString line = _format(level, message);
    console(line);
    _write(line);
}

void AppLogger::logError(const QString &error, const QString &stackTrace, const QString &context)
{
    QString entry = _format(LogLevel::error,
        context.isEmpty() ? error : QLatin1Char('[') + context + QStringLiteral("] ") + error);
    const QStringList lines = stackTrace.split(QLatin1Char('\n'));
    const qsizetype count = std::min<qsizetype>(lines.size(), kMaxStackLines);
    for (qsizetype i = 0; i < count; ++i)
        entry += QStringLiteral("\n  ") + lines.at(i);
    // Trailing blank space at the end of the entry goes.
    qsizetype end = entry.size();
    while (end > 0 && entry.at(end - 1).isSpace())
        --end;
    entry.truncate(end);
    console(entry);
    _write(entry);
}

std::optional<QString> AppLogger::logFilePath()
{
    if (!state().folder)
        return std::nullopt;
    return _activeFilePath();
}

void AppLogger::setTimeSource(TimeSource source)
{
    state().timeSource = std::move(source);
}

void AppLogger::reset()
{
    state().folder.reset();
    state().version.clear();
}

QString AppLogger::_activeFilePath()
{
    const QString base = state().folder.value_or(QString()) + QStringLiteral("/error_") + _today();
    for (int n = 1;; ++n) {
        const QString path = n == 1
            ? base + QStringLiteral(".log")
            : base + QLatin1Char('_') + QString::number(n) + QStringLiteral(".log");
        const QFileInfo info(path);
        if (!info.exists() || info.size() < kMaxFileBytes)
            return path;
    }
}

QString AppLogger::_today()
{
    const QDate date = localTime(nowMicros()).dateTime.date();
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString AppLogger::_format(LogLevel level, const QString &message)
{
    const LocalTime now = localTime(nowMicros());
    QString stamp = now.dateTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (now.micros != 0)
        stamp += QStringLiteral("%1").arg(now.micros, 3, 10, QLatin1Char('0'));
    return QLatin1Char('[') + stamp + QStringLiteral("] [") + logLevelText(level)
        + QStringLiteral("] ") + message;
}

void AppLogger::_write(const QString &line)
{
    if (!state().folder)
        return;
    try {
        QFile file(_activeFilePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            throw std::runtime_error(file.errorString().toStdString());
        const QByteArray bytes = line.toUtf8() + '\n';
        if (file.write(bytes) != bytes.size() || !file.flush())
            throw std::runtime_error(file.errorString().toStdString());
        file.close();
        _enforceFileCap();
    } catch (const std::exception &e) {
        console(QStringLiteral("[AppLogger] Write failed: ") + QString::fromUtf8(e.what()));
    }
}

void AppLogger::_enforceFileCap()
{
    if (!state().folder)
        return;
    try {
        QDir dir(*state().folder);
        QFileInfoList logs;
        for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (info.filePath().endsWith(QStringLiteral(".log")))
                logs << info;
        }
        if (logs.size() <= kMaxFiles)
            return;
        std::stable_sort(logs.begin(), logs.end(), [](const QFileInfo &a, const QFileInfo &b) {
            return a.lastModified() < b.lastModified();
        });
        for (qsizetype i = 0; i < logs.size() - kMaxFiles; ++i)
            QFile::remove(logs.at(i).filePath()); // a file that cannot go is passed over
    } catch (...) { }
}

} // namespace corvanta
