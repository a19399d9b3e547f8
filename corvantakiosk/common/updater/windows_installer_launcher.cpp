// The installer layer on Windows: the elevated start through the shell's "runas" verb and
// the direct start, each waited for without blocking the event loop.
#include "corvantakiosk/common/updater/installer_launcher.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QRegularExpression>
#include <QTimer>

#include <windows.h>

#include <shellapi.h>

namespace corvanta::updater {

namespace {

// One argument in the quoting that the installer's own command-line parser reads back
// unchanged (backslashes doubled before a quote, quotes escaped).
QString quoted(const QString &argument)
{
    // An empty argument still needs quotes, or it would vanish from the joined command line.
    if (!argument.isEmpty() && !argument.contains(QRegularExpression(QStringLiteral("[\\s\"]"))))
        return argument;
    QString out = QStringLiteral("\"");
    int backslashes = 0;
    for (const QChar c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote: n of them become 2n + 1, so a\"b turns into
        // a\\\"b inside the outer quotes. Before other characters they are kept as they are.
        if (c == u'"')
            out += QString(backslashes * 2 + 1, u'\\');
        else
            out += QString(backslashes, u'\\');
        backslashes = 0;
        out += c;
    }
    out += QString(backslashes * 2, u'\\');
    out += u'"';
    return out;
}

// Checks the process with a zero timeout and yields to the event loop for 200 ms between checks.
// It takes over the handle and closes it at the end.
QCoro::Task<int> waitForExit(HANDLE process)
{
    while (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
        QTimer tick;
        tick.setSingleShot(true);
        tick.start(200);
        co_await tick;
    }
    // Starts as 1 so that an unreadable exit code does not pass for success.
    DWORD code = 1;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    co_return int(code);
}

// The parameters are taken by value because the coroutine can outlive the caller's own strings
// while it waits.
QCoro::Task<int> start(QString installer, QStringList arguments, bool elevated)
{
    QStringList parts;
    for (const QString &argument : arguments)
        parts.append(quoted(argument));
    // `info` keeps only pointers into these two strings, so they must live until ShellExecuteExW
    // returns.
    const std::wstring file = QDir::toNativeSeparators(installer).toStdWString();
    const std::wstring params = parts.join(u' ').toStdWString();
    SHELLEXECUTEINFOW info {};
    info.cbSize = sizeof(info);
    // SEE_MASK_NOCLOSEPROCESS is what makes the shell hand back hProcess, which the wait below
    // depends on.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
    info.lpVerb = elevated ? L"runas" : L"open";
    info.lpFile = file.c_str();
    info.lpParameters = params.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) {
        const DWORD error = GetLastError();
        // A refused prompt is returned as an exit code, with the value of ERROR_CANCELLED, while
        // other start failures raise an exception.
        if (elevated && error == ERROR_CANCELLED)
            co_return 1223; // the administrator prompt was refused
        throw InstallerStartError(
            "The installer could not be started (error " + std::to_string(error) + ")");
    }
    // The shell can report success without giving a process handle, and then there is no exit code
    // to wait for.
    if (!info.hProcess)
        throw InstallerStartError("The installer started without a process to wait for");
    auto waiting = waitForExit(info.hProcess);
    const int code = co_await waiting;
    co_return code;
}

class WindowsInstallerLauncher : public InstallerLauncher
{
public:
    QCoro::Task<int> runElevated(QString installer, QStringList arguments) override
    {
        auto run = start(installer, arguments, true);
        const int code = co_await run;
        co_return code;
    }
    QCoro::Task<int> runDirect(QString installer, QStringList arguments) override
    {
        auto run = start(installer, arguments, false);
        const int code = co_await run;
        co_return code;
    }
};

} // namespace

std::unique_ptr<InstallerLauncher> makeSystemInstallerLauncher()
{
    return std::make_unique<WindowsInstallerLauncher>();
}

} // namespace corvanta::updater
