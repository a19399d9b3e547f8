#pragma once

#include "corvantakiosk/common/updater/installer_launcher.h"

#include <QList>

#include <optional>

namespace corvanta::updater {

// The installer layer where installers cannot run (anything but Windows): it records every
// start it is asked for and answers with the outcome it was given. Unless told otherwise it
// refuses each start, so the kiosk reports the failure and keeps running.
class RecordingInstallerLauncher : public InstallerLauncher
{
public:
    struct Call
    {
        QString installer;
        QStringList arguments;
        bool elevated = false;
    };
    // An exit code, or none for a start that fails.
    struct Outcome
    {
        std::optional<int> exitCode;
    };

    QCoro::Task<int> runElevated(QString installer, QStringList arguments) override;
    QCoro::Task<int> runDirect(QString installer, QStringList arguments) override;

    void setElevatedOutcome(Outcome outcome) { m_elevated = outcome; }
    void setDirectOutcome(Outcome outcome) { m_direct = outcome; }
    const QList<Call> &calls() const { return m_calls; }

private:
    int record(Call call, const Outcome &outcome);

    Outcome m_elevated;
    Outcome m_direct;
    QList<Call> m_calls;
};

} // namespace corvanta::updater
