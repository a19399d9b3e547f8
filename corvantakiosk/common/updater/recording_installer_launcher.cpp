/*
 * Answers installer requests without starting a process: both calls become a list entry plus an
 * outcome set beforehand. An outcome without an exit code turns into InstallerStartError.
 */
#include "corvantakiosk/common/updater/recording_installer_launcher.h"

#include "corvantakiosk/utils/diagnostics.h"

namespace corvanta::updater {

int RecordingInstallerLauncher::record(Call call, const Outcome &outcome)
{
    diag(QStringLiteral("Installer start requested%1: %2 %3")
             .arg(call.elevated ? QStringLiteral(" (elevated)") : QString(), call.installer,
                 call.arguments.join(u' ')));
    // Stored before the outcome is looked at, so refused starts are recorded too. The log line
    // above must come first, because the move empties `call`.
    m_calls.append(std::move(call));
    if (!outcome.exitCode)
        throw InstallerStartError("Installers cannot be started on this system");
    return *outcome.exitCode;
}

QCoro::Task<int> RecordingInstallerLauncher::runElevated(QString installer, QStringList arguments)
{
    co_return record({installer, arguments, true}, m_elevated);
}

QCoro::Task<int> RecordingInstallerLauncher::runDirect(QString installer, QStringList arguments)
{
    co_return record({installer, arguments, false}, m_direct);
}

#ifndef Q_OS_WIN
// Compiled only off Windows, where the Windows launcher supplies this same function.
std::unique_ptr<InstallerLauncher> makeSystemInstallerLauncher()
{
    return std::make_unique<RecordingInstallerLauncher>();
}
#endif

} // namespace corvanta::updater
