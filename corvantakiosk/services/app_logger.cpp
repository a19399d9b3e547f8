#include "corvantakiosk/services/app_logger.h"

#include "core_package/logging/log_categories.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "platform/folders/app_folders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRecursiveMutex>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>

namespace corvanta {

namespace {

struct LoggerState
{
    std::optional<QString> folder;
    QString version;
    AppLogger::TimeSource timeSource;
    AppLogger::ConsoleTap consoleTap;
    // Messages arrive from any thread; the tap may log again on the same one.
    QRecursiveMutex consoleMutex;
};

LoggerState &state()
{
    // Never destroyed: Qt still logs while the process's static objects go away.
    static LoggerState *s = new LoggerState;
    return *s;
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

QtMsgType messageType(LogLevel level)
{
    switch (level) {
    case LogLevel::info:
        return QtInfoMsg;
    case LogLevel::warn:
        return QtWarningMsg;
    case LogLevel::error:
        return QtCriticalMsg;
    }
    return QtInfoMsg;
}

// An entry of the log goes to the console as it stands, under the log file's category.
void consoleEntry(LogLevel level, const QString &entry)
{
    const QtMsgType type = messageType(level);
    if (!core::lcLogFile().isEnabled(type))
        return;
    const QMessageLogContext context(nullptr, 0, nullptr, core::lcLogFile().categoryName());
    qt_message_output(type, context, entry);
}

// The logger's own failures are diagnostics: console only.
void consoleFailure(const QString &line)
{
    diag(core::lcLog(), line);
}

// A line as it may be written: text that came from broken UTF-8 already holds U+FFFD, and a
// lone surrogate becomes U+FFFD too, so that console and file always get valid UTF-8.
QString writableText(const QString &line)
{
    QString text = line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

QByteArray lineBytes(const QString &line)
{
    return writableText(line).toUtf8() + '\n';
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
    installMessageHandler();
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
        consoleFailure(
            QStringLiteral("[AppLogger] Failed to initialise: ") + QString::fromUtf8(e.what()));
    }
}

void AppLogger::log(const QString &message, LogLevel level)
{
    const QString line = _format(level,
        message.size() > corvanta::kMaxDiagnosticChars
            ? corvanta::logExcerpt(message, corvanta::kMaxDiagnosticChars)
            : message);
    consoleEntry(level, line);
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
    consoleEntry(LogLevel::error, entry);
    _write(entry);
}

std::optional<QString> AppLogger::logFilePath()
{
    if (!state().folder)
        return std::nullopt;
    return _activeFilePath();
}

void AppLogger::installMessageHandler()
{
    qInstallMessageHandler(&AppLogger::messageHandler);
}

void AppLogger::messageHandler(
    QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const char *category = context.category;
    // A plain qDebug() names no area: it takes the area of the file it was written in.
    if (!category || std::strcmp(category, "default") == 0) {
        const QLoggingCategory &area = core::areaOfSourceFile(context.file);
        if (!area.isEnabled(type) && type != QtFatalMsg)
            return;
        category = area.categoryName();
    }
    // A message of any source is bounded: a reply body in it never floods the console.
    const QString bounded = message.size() > corvanta::kMaxDiagnosticChars
        ? corvanta::logExcerpt(message, corvanta::kMaxDiagnosticChars)
        : message;
    QString line;
    if (std::strcmp(category, core::lcLogFile().categoryName()) == 0) {
        line = writableText(bounded); // already in the log's own form
    } else {
        const QMessageLogContext named(context.file, context.line, context.function, category);
        line = writableText(qFormatLogMessage(type, named, bounded));
    }
    const QByteArray bytes = line.toUtf8() + '\n';
    LoggerState &s = state();
    const QMutexLocker locker(&s.consoleMutex);
    std::FILE *stream = type == QtDebugMsg || type == QtInfoMsg ? stdout : stderr;
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
    // A tap that logs in turn gets the console line written, but is not called for it.
    static thread_local bool tapping = false;
    if (s.consoleTap && !tapping) {
        tapping = true;
        s.consoleTap(type, line);
        tapping = false;
    }
}

void AppLogger::setConsoleTap(ConsoleTap tap)
{
    const QMutexLocker locker(&state().consoleMutex);
    state().consoleTap = std::move(tap);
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
        const QByteArray bytes = lineBytes(line);
        if (file.write(bytes) != bytes.size() || !file.flush())
            throw std::runtime_error(file.errorString().toStdString());
        file.close();
        _enforceFileCap();
    } catch (const std::exception &e) {
        consoleFailure(QStringLiteral("[AppLogger] Write failed: ") + QString::fromUtf8(e.what()));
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
