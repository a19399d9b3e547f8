#pragma once

#include "corvantakiosk/common/updater/appcast.h"
#include "corvantakiosk/common/updater/installer_launcher.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace corvanta {

// The kiosk's own updater: it reads the update feed, offers a newer version, downloads and
// verifies it against the installation's update public key, unpacks it when it is a package,
// offers to install it, runs the installer elevated and ends the kiosk once the installer
// has succeeded. Every step that fails shows its error and leaves the kiosk running. Runs on
// the application's event loop; one instance serves the process.
class AutoUpdateService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double progress READ progress NOTIFY downloadProgress)
public:
    struct Durations
    {
        std::chrono::milliseconds feedTimeout {10'000};
        std::chrono::milliseconds releaseNotesTimeout {10'000};
        // A download that receives nothing for this long fails.
        std::chrono::milliseconds downloadStallTimeout {120'000};
        std::chrono::milliseconds settleAfterDownload {500};
    };

    struct Options
    {
        Durations durations;
        // Defaults: the update feed of the environment in force, the installation's update
        // public key, the build's version, the system's installer layer, and a normal end of
        // the event loop with the given code.
        std::function<QString()> feedUrl;
        std::function<QString()> publicKey;
        std::function<QString()> runningVersion;
        std::shared_ptr<updater::InstallerLauncher> launcher;
        std::function<void(int)> exitProcess;
    };

    // The QML dialog that shows every updater dialog; its `kind` property selects which.
    static QUrl dialogComponent();

    static AutoUpdateService &instance();
    AutoUpdateService();
    explicit AutoUpdateService(Options options, QObject *parent = nullptr);
    ~AutoUpdateService() override;

    QCoro::Task<> initialize();
    QCoro::Task<> checkForUpdates();

    bool isInitialized() const { return m_initialized; }
    bool isChecking() const { return m_checking; }
    double progress() const { return m_progress; }
    QString feedAddress() const { return m_feedAddress; }

signals:
    void downloadProgress(double fraction);
    // An update that the user accepted has come to its end without ending the process
    // (declined install, any failure).
    void updateRunEnded();

private:
    QCoro::Task<> showUpdateOffer(updater::AppcastItem item);
    QCoro::Task<QString> fetchReleaseNotes(std::optional<QString> url);
    void showNoUpdateAvailableDialog();
    QCoro::Task<> downloadAndInstallUpdate(updater::AppcastItem item);
    QCoro::Task<> showInstallDialog(QString installer, QString downloaded,
        std::optional<QByteArray> installerDigest, std::optional<QString> signature,
        QString runningVersion);
    QCoro::Task<bool> runInstaller(QString installer, QString runningVersion);
    void showUpdateErrorDialog(const QString &message);

    // Opens an updater dialog without waiting for it to close.
    void openDialog(const QString &kind, QVariantMap properties = {}, bool dismissible = false);
    QCoro::Task<QVariant> askDialog(QString kind, QVariantMap properties);
    QCoro::Task<QVariant> startDialog(
        const QString &kind, QVariantMap properties, bool dismissible);
    void closeOpenDialog();
    void setProgress(double fraction);
    void debugLog(const QString &message);
    QString runningVersion() const;
    void endRun();

    Options m_options;
    QNetworkAccessManager m_network;
    QString m_feedAddress;
    QString m_debugLogPath;
    bool m_initialized = false;
    bool m_checking = false;
    double m_progress = 0.0;
    std::optional<int> m_openDialog; // the updater dialog that is on screen
};

} // namespace corvanta
