#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace corvanta::updater {

// Raised when an installer cannot be started at all.
class InstallerStartError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Starts an update installer as a process of its own (never through a command interpreter:
// each argument is passed as it is) and waits for it to end. Both calls give the installer's
// exit code and raise InstallerStartError when it cannot be started.
class InstallerLauncher
{
public:
    virtual ~InstallerLauncher() = default;
    // With the system's administrator prompt; a refused prompt is a non-zero exit code.
    virtual QCoro::Task<int> runElevated(QString installer, QStringList arguments) = 0;
    virtual QCoro::Task<int> runDirect(QString installer, QStringList arguments) = 0;
};

// The launcher of this system: the elevated start on Windows, the recording stand-in
// elsewhere (which starts nothing).
std::unique_ptr<InstallerLauncher> makeSystemInstallerLauncher();

} // namespace corvanta::updater
