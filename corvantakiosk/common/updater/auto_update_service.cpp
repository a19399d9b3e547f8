/*
 * Checks an update feed, offers a newer version and, once accepted, downloads, verifies and starts
 * its installer. checkForUpdates hands the newest feed item to showUpdateOffer, which starts
 * downloadAndInstallUpdate as a task of its own; that leads through showInstallDialog to
 * runInstaller. m_checking stops a second check while the feed is being read, m_openDialog
 * remembers the dialog that a later step has to close, and updateRunEnded reports a run that
 * stopped without a completed installation. The service can be destroyed while a coroutine waits,
 * so the steps test a QPointer before touching members again.
 */
#include "corvantakiosk/common/updater/auto_update_service.h"

#include "corvantakiosk/common/updater/installer_archive.h"
#include "corvantakiosk/common/updater/update_signature.h"
#include "corvantakiosk/common/updater/version_comparison.h"
#include "corvantakiosk/config/environment_config.h"
#include "corvantakiosk/config/installation_settings.h"
#include "corvantakiosk/utils/app_version.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "platform/async/reply_wait.h"
#include "platform/clock/clock.h"
#include "platform/folders/app_folders.h"
#include "platform/navigation/notices.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <stdexcept>

namespace corvanta {

namespace {

const QString kRule = QString(40, u'=');

// An error the updater raises itself; the error dialog shows it as "Exception: " and its text.
class UpdateError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

QString shown(const std::exception &error)
{
    return QStringLiteral("Exception: ") + QString::fromUtf8(error.what());
}

// Gives 0 when the reply carries no HTTP status, for example because the connection failed;
// callers test for that value.
int statusOf(const QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// The order matters. Tags go first, so that a decoded "<" is not mistaken for one, and "&amp;" is
// decoded last, so that nothing is decoded twice: "<p>A&nbsp;&amp;lt;B</p>" becomes "A &lt;B", not
// "A <B".
QString plainNotes(QString html)
{
    html.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral(" "));
    html.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    html.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    html.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    html.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return html.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")).trimmed();
}

// SHA-256 of the file's content, read through the device rather than loaded whole. Empty when the
// file cannot be opened or read.
std::optional<QByteArray> fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return hash.result();
}

} // namespace

// All the updater's dialogs use this one component; the "kind" property that startDialog adds
// tells them apart.
QUrl AutoUpdateService::dialogComponent()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Corvanta/common/UpdateDialog.qml"));
}

AutoUpdateService &AutoUpdateService::instance()
{
    // Owned by the application object, so that its network access ends before Qt's own.
    static QPointer<AutoUpdateService> service;
    // The QPointer turns null when the application object deletes the service, so a later call
    // makes a new one instead of returning a dangling reference.
    if (!service) {
        service = new AutoUpdateService(Options {}, QCoreApplication::instance());
    }
    return *service;
}

AutoUpdateService::AutoUpdateService()
    : AutoUpdateService(Options {})
{ }

AutoUpdateService::AutoUpdateService(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    // Only the options left empty get a default, so a caller can replace any of them separately.
    // Address, key and version are kept as functions and evaluated at each use, not fixed when the
    // service is made.
    if (!m_options.feedUrl)
        m_options.feedUrl = [] {
            return EnvironmentConfig::updateAppcastUrl();
        };
    if (!m_options.publicKey)
        m_options.publicKey = [] {
            return InstallationSettings::current().updatePublicKey;
        };
    if (!m_options.runningVersion)
        m_options.runningVersion = [] {
            return buildVersion().version;
        };
    if (!m_options.launcher)
        m_options.launcher = updater::makeSystemInstallerLauncher();
    if (!m_options.exitProcess)
        m_options.exitProcess = [](int code) {
            QCoreApplication::exit(code);
        };
}

AutoUpdateService::~AutoUpdateService() = default;

// Does its work once. A failure is logged and leaves m_initialized false, so the next call, which
// each check makes, tries again.
QCoro::Task<> AutoUpdateService::initialize()
{
    if (m_initialized)
        co_return;
    try {
        // The feed address is kept for the checks, which this updater makes itself.
        m_feedAddress = m_options.feedUrl();
        m_initialized = true;
    } catch (const std::exception &error) {
        diag(QStringLiteral("Failed to initialize the auto-updater: ")
            + QString::fromUtf8(error.what()));
    }
    co_return;
}

QString AutoUpdateService::runningVersion() const
{
    return m_options.runningVersion();
}

// Runs one complete check; a call made while another is still in progress returns at once.
// Standard exceptions end in the log, so a broken feed or connection never shows a dialog.
QCoro::Task<> AutoUpdateService::checkForUpdates()
{
    if (m_checking)
        co_return;
    m_checking = true;
    // Cleared by Qt when the service is destroyed. After a wait, `this` may be gone, and only this
    // local copy can tell.
    QPointer<AutoUpdateService> self(this);
    try {
        auto init = initialize();
        co_await init;
        if (!self)
            co_return;
        const QString running = runningVersion();
        diag(QStringLiteral("Current app version: ") + running);
        // Makes each address different so that no cache answers for the feed: a clock at
        // 1700000000123 ms gives nocache=1700000000123000 and t=1700000000123. The feed address
        // must not carry a query of its own, since "?" is appended here.
        const qint64 micros = platform::Clock::current().now().toMSecsSinceEpoch() * 1000;
        const QString address = m_options.feedUrl() + QStringLiteral("?nocache=")
            + QString::number(micros) + QStringLiteral("&t=") + QString::number(micros / 1000);
        diag(QStringLiteral("Checking for updates at: ") + address);
        QNetworkRequest request {QUrl(address)};
        request.setRawHeader("Cache-Control", "no-cache, no-store, must-revalidate");
        request.setRawHeader("Pragma", "no-cache");
        request.setRawHeader("Expires", "0");
        request.setRawHeader("User-Agent", "CorvantaPOS-Updater/1.0");
        // Redirects are followed, except from https down to http.
        request.setAttribute(
            QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(m_network.get(request));
        platform::ReplyLimits limits;
        limits.deadline = m_options.durations.feedTimeout;
        const platform::ReplyEnd end = co_await platform::awaitReply(reply.get(), limits);
        if (!self)
            co_return;
        if (end != platform::ReplyEnd::finished)
            throw UpdateError(platform::describeReplyEnd(end, limits).toStdString());
        const int status = statusOf(reply.get());
        // No status at all or a server error counts as a failed check and goes to the outer
        // handler. Other statuses, such as 404, pass on so that their headers are logged before
        // the check is skipped.
        if (status == 0 || status >= 500) {
            throw UpdateError(reply->error() != QNetworkReply::NoError
                    ? reply->errorString().toStdString()
                    : "the feed answered with status " + std::to_string(status));
        }
        const QString feed = QString::fromUtf8(reply->readAll());
        diag(QStringLiteral("Appcast response status: ") + QString::number(status));
        for (const auto &header : reply->rawHeaderPairs())
            diag(QStringLiteral("  ") + QString::fromUtf8(header.first) + QStringLiteral(": ")
                + QString::fromUtf8(header.second));
        if (status != 200) {
            diag(QStringLiteral("Failed to load appcast: ") + QString::number(status)
                + QStringLiteral(" - Silently skipping update check"));
        } else {
            diag(QStringLiteral("Appcast length: ") + QString::number(feed.size()));
            diag(feed.left(800));
            const auto appcast = updater::Appcast::parse(feed);
            QStringList versions;
            for (const auto &item : appcast.items)
                versions.append(item.version);
            // The distinct count shows repeated entries: "1.2, 1.2, 1.3" is logged with "2
            // distinct".
            diag(QStringLiteral("Versions found: ") + versions.join(QStringLiteral(", "))
                + QStringLiteral(" (")
                + QString::number(QSet<QString>(versions.begin(), versions.end()).size())
                + QStringLiteral(" distinct)"));
            const auto latest = appcast.latest();
            if (!latest) {
                diag(QStringLiteral(
                    "No version information found in appcast.xml - Silently skipping"));
            } else if (updater::isNewerVersion(running, latest->version)) {
                // A failing offer is caught here so that the log tells it apart from a failure to
                // read the feed.
                try {
                    auto offer = showUpdateOffer(*latest);
                    co_await offer;
                } catch (const std::exception &error) {
                    diag(QStringLiteral("Error showing the update offer: ")
                        + QString::fromUtf8(error.what()));
                }
            } else {
                // Reached when the feed's newest version is equal to or older than the running
                // one.
                showNoUpdateAvailableDialog();
            }
        }
    } catch (const std::exception &error) {
        diag(QStringLiteral("Error checking for updates: ") + QString::fromUtf8(error.what())
            + QStringLiteral(" - Silently skipping"));
    }
    // Reached after success and after a caught error alike, so a failed check does not block the
    // next one.
    if (self)
        m_checking = false;
}

// Always produces a text: a missing address, a bad reply and an exception each become a fixed
// sentence, so unreadable notes cannot hold back the offer itself.
QCoro::Task<QString> AutoUpdateService::fetchReleaseNotes(std::optional<QString> url)
{
    if (!url)
        co_return QStringLiteral("No release notes available.");
    try {
        QNetworkRequest request {QUrl(*url)};
        std::unique_ptr<QNetworkReply> reply(m_network.get(request));
        platform::ReplyLimits limits;
        limits.deadline = m_options.durations.releaseNotesTimeout;
        const platform::ReplyEnd end = co_await platform::awaitReply(reply.get(), limits);
        if (end != platform::ReplyEnd::finished || statusOf(reply.get()) != 200)
            co_return QStringLiteral("Failed to load release notes.");
        const QString notes = plainNotes(QString::fromUtf8(reply->readAll()));
        co_return notes.isEmpty() ? QStringLiteral("No release notes available.") : notes;
    } catch (...) {
        co_return QStringLiteral("Error loading release notes.");
    }
}

// Shows a loading dialog while the notes are fetched, then asks whether to update. The item is
// taken by value because it must outlive the caller's copy across the waits and is moved into the
// download at the end.
QCoro::Task<> AutoUpdateService::showUpdateOffer(updater::AppcastItem item)
{
    QPointer<AutoUpdateService> self(this);
    openDialog(QStringLiteral("loading"));
    auto fetching = fetchReleaseNotes(item.releaseNotesUrl);
    const QString notes = co_await fetching;
    if (!self)
        co_return;
    diag(notes.left(100) + QStringLiteral("..."));
    // Must come before the offer opens: m_openDialog holds a single id, and opening the next
    // dialog overwrites it, after which the loading dialog could no longer be closed.
    closeOpenDialog();
    // QCoro tasks begin to run when they are called, so the offer is already requested here,
    // before the co_await below.
    auto asking = askDialog(QStringLiteral("offer"), {{QStringLiteral("version"), item.version}});
    m_checking = false; // the check is over once the offer is on screen
    const QVariant answer = co_await asking;
    if (!self)
        co_return;
    // Anything but "update" counts as a refusal, whatever way the dialog was closed.
    if (answer.toString() != QLatin1String("update")) {
        diag(QStringLiteral("User declined update"));
        m_checking = false;
        co_return;
    }
    diag(QStringLiteral("User accepted update, starting download"));
    // The download goes on by itself; the check that offered it ends here.
    auto run
        = [](QPointer<AutoUpdateService> service, updater::AppcastItem offered) -> QCoro::Task<> {
        if (!service)
            co_return;
        auto download = service->downloadAndInstallUpdate(std::move(offered));
        co_await download;
    };
    // Service and item go in as arguments because arguments are copied into the coroutine frame.
    // Captures would live in `run`, which is gone as soon as this function returns, while the
    // download is still going on.
    auto started = run(self, std::move(item));
    Q_UNUSED(started); // a task that is let go runs on to its end
}

void AutoUpdateService::showNoUpdateAvailableDialog()
{
    openDialog(QStringLiteral("upToDate"), {}, true);
}

void AutoUpdateService::showUpdateErrorDialog(const QString &message)
{
    openDialog(QStringLiteral("error"), {{QStringLiteral("message"), message}}, true);
}

// Takes an accepted item through download, saving, signature check and unpacking to the install
// dialog. Each failure on the way closes the progress dialog if it is still open, shows an error
// dialog and calls endRun, so listeners learn that the run is over.
QCoro::Task<> AutoUpdateService::downloadAndInstallUpdate(updater::AppcastItem item)
{
    QPointer<AutoUpdateService> self(this);
    const QString temporary = platform::AppFolders::temporary();
    // Set before the first debugLog call, which appends to this path. The name is fixed, so a
    // later run adds to the same log.
    m_debugLogPath = QDir(temporary).filePath(QStringLiteral("corvanta_update_debug.log"));
    debugLog(kRule);
    debugLog(QStringLiteral("CORVANTA UPDATE DEBUG LOG - START"));
    debugLog(kRule);
    setProgress(0.0);
    debugLog(QStringLiteral("Progress reset to 0.0"));
    openDialog(QStringLiteral("downloading"),
        {{QStringLiteral("updater"), QVariant::fromValue<QObject *>(this)}});

    // These live outside the try block because the later steps need the target and the content,
    // and because the readyRead slot writes to them by reference. The reply is made inside the
    // block and so goes away before they do.
    QString target;
    QByteArray content;
    bool received = false;
    try {
        if (!item.downloadUrl)
            throw UpdateError("Could not find download URL in appcast");
        const QString url = *item.downloadUrl;
        debugLog(QStringLiteral("Download URL extracted: ") + url);
        debugLog(QStringLiteral("Getting temporary directory..."));
        // The end of the address decides: one that ends in ".zip" is saved as corvanta_update.zip,
        // anything else as corvanta_update.exe. The unpacking step further down goes by the saved
        // name.
        const bool isZip = url.endsWith(QLatin1String(".zip"));
        target = QDir(temporary).filePath(
            isZip ? QStringLiteral("corvanta_update.zip") : QStringLiteral("corvanta_update.exe"));
        debugLog(QStringLiteral("Download path: ") + target + QStringLiteral(" (isZip: ")
            + (isZip ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(")"));
        debugLog(QStringLiteral("File object created"));

        QNetworkRequest request {QUrl(url)};
        std::unique_ptr<QNetworkReply> reply(m_network.get(request));
        QNetworkReply *raw = reply.get();
        connect(raw, &QNetworkReply::readyRead, this, [this, raw, &content, &received] {
            // The body of an error answer must not end up in the installer's content.
            if (statusOf(raw) != 200)
                return;
            const QByteArray piece = raw->readAll();
            if (piece.isEmpty())
                return;
            received = true;
            content.append(piece);
            // A missing length reads as 0 and leaves the progress where it is, which also avoids a
            // division by zero. With 5 of 20 million bytes received the fraction is 0.25.
            const qint64 expected = raw->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (expected > 0)
                setProgress(double(content.size()) / double(expected));
        });
        // The installer is not read as data here but verified by its signature, so no byte
        // limit applies; a download that stops moving fails.
        platform::ReplyLimits limits;
        limits.stall = m_options.durations.downloadStallTimeout;
        limits.maxBytes = 0;
        co_await platform::awaitReply(raw, limits);
        if (!self)
            co_return;
        const int status = statusOf(raw);
        // Status 0 is let through because there was no HTTP answer to judge; the network error
        // test below deals with it. A 404 is shown as "Failed to download update: Exception:
        // Failed to download installer: 404".
        if (status != 0 && status != 200)
            throw UpdateError("Failed to download installer: " + std::to_string(status));
        if (raw->error() != QNetworkReply::NoError) {
            const QString reason = raw->errorString();
            // A transfer that broke off after data had arrived is reported with the network's
            // reason alone; one that never delivered anything takes the exception path below.
            if (received) {
                diag(QStringLiteral("Download error: ") + reason);
                closeOpenDialog();
                showUpdateErrorDialog(QStringLiteral("Failed to download the update: ") + reason);
                endRun();
                co_return;
            }
            throw UpdateError(reason.toStdString());
        }
        // Picks up whatever the readyRead slot has not taken yet.
        content.append(raw->readAll());
    } catch (const std::exception &error) {
        diag(QStringLiteral("Error in download process: ") + QString::fromUtf8(error.what()));
        closeOpenDialog();
        showUpdateErrorDialog(QStringLiteral("Failed to download update: ") + shown(error));
        m_checking = false;
        endRun();
        co_return;
    }

    // Without a known length the slot never moved the progress, so it is set to the end here.
    setProgress(1.0);
    QFile file(target);
    // Truncating replaces a file left by an earlier run. A short write, as on a full disk, counts
    // as a failure too, and the partial file is removed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(content) != content.size()) {
        // Read before remove, which can replace the file's error state.
        const QString reason = file.errorString();
        file.remove();
        closeOpenDialog();
        showUpdateErrorDialog(QStringLiteral("Failed to download update: ")
            + QStringLiteral("Cannot save the update: ") + reason);
        endRun();
        co_return;
    }
    file.close();
    // Releases the installer's bytes; from here on the work is done on the saved file.
    content.clear();
    debugLog(QStringLiteral("File downloaded successfully to: ") + target);
    debugLog(
        QStringLiteral("File size: ") + QString::number(file.size()) + QStringLiteral(" bytes"));
    // Keeps the finished progress on screen for a moment before the dialog closes.
    QTimer settle;
    settle.setSingleShot(true);
    settle.start(m_options.durations.settleAfterDownload);
    co_await settle;
    if (!self)
        co_return;
    closeOpenDialog();

    // An empty result means that the signature matches. This has to come before unpacking, so that
    // an archive that fails is deleted without being opened.
    if (const auto problem
        = updater::fileSignatureProblem(target, item.edSignature, m_options.publicKey())) {
        debugLog(QStringLiteral("Signature check failed: ") + *problem);
        QFile::remove(target);
        showUpdateErrorDialog(QStringLiteral("Failed to download update: ") + *problem);
        endRun();
        co_return;
    }
    debugLog(QStringLiteral("Signature verified"));

    QString installer = target;
    // Stays empty for a plain .exe, which the signature covers directly. For a .zip the signature
    // covers only the archive, so the unpacked installer gets a digest of its own to compare
    // later.
    std::optional<QByteArray> installerDigest;
    if (target.endsWith(QLatin1String(".zip"))) {
        try {
            installer = updater::extractAndFindInstaller(
                target, temporary, platform::Clock::current().now().toMSecsSinceEpoch());
            installerDigest = fileDigest(installer);
        } catch (const std::exception &error) {
            showUpdateErrorDialog(
                QStringLiteral("Failed to extract update package: ") + shown(error));
            endRun();
            co_return;
        }
    }
    const QString running = runningVersion();
    debugLog(QStringLiteral("Current app version: ") + running);
    debugLog(QStringLiteral("Opening installation dialog for: ") + installer);
    debugLog(QStringLiteral("Debug log saved to: ") + m_debugLogPath);
    auto install = showInstallDialog(installer, target, installerDigest, item.edSignature, running);
    co_await install;
}

// The arguments are taken by value because they are needed again after the user's answer, which
// may be a long time coming.
QCoro::Task<> AutoUpdateService::showInstallDialog(QString installer, QString downloaded,
    std::optional<QByteArray> installerDigest, std::optional<QString> signature,
    QString runningVersion)
{
    QPointer<AutoUpdateService> self(this);
    auto asking = askDialog(QStringLiteral("install"), {});
    const QVariant answer = co_await asking;
    if (!self)
        co_return;
    if (answer.toString() != QLatin1String("install")) {
        m_checking = false;
        endRun();
        co_return;
    }
    debugLog(QStringLiteral("User clicked Install button"));
    // The files may have been replaced while the offer was on screen: start nothing that
    // no longer matches what was verified.
    auto problem = updater::fileSignatureProblem(downloaded, signature, m_options.publicKey());
    // A file that can no longer be read gives an empty digest, which differs from the stored one
    // and so counts as changed.
    if (!problem && installerDigest && fileDigest(installer) != installerDigest)
        problem = QStringLiteral("The installer changed after it was unpacked");
    if (problem && QFileInfo::exists(installer)) {
        debugLog(QStringLiteral("ERROR: the installer no longer matches the verified update: ")
            + *problem);
        showUpdateErrorDialog(QStringLiteral("Failed to start the installer: ") + *problem
            + QStringLiteral("\n\nDebug log: ") + m_debugLogPath);
        m_checking = false;
        endRun();
        co_return;
    }
    auto running = runInstaller(installer, runningVersion);
    const bool succeeded = co_await running;
    // True means that the application has been told to exit, so the run is not reported as ended.
    // Every other outcome frees the updater for another attempt.
    if (!self || succeeded)
        co_return;
    m_checking = false;
    endRun();
}

// Starts the installer elevated and, if that throws, once more directly. Returns true only after
// exit code 0, when the exit of this application has been requested; on false the user has already
// been shown an error, unless the service itself is gone.
QCoro::Task<bool> AutoUpdateService::runInstaller(QString installer, QString runningVersion)
{
    QPointer<AutoUpdateService> self(this);
    auto launcher = m_options.launcher; // outlives this object if it dies while we wait
    // A catch block cannot contain co_await, so the handler only notes the error text, and the
    // second attempt runs after the try. An empty exit code is the sign that the first one threw.
    std::optional<int> exitCode;
    QString startError;
    try {
        if (!QFileInfo(installer).isFile()) {
            debugLog(QStringLiteral("ERROR: Installer file not found at: ") + installer);
            throw UpdateError("Installer not found at: " + installer.toStdString());
        }
        debugLog(QStringLiteral("Installer file verified: ") + installer);
        debugLog(QStringLiteral("Installer file size: ")
            + QString::number(QFileInfo(installer).size()) + QStringLiteral(" bytes"));
        debugLog(QStringLiteral("Starting the installer elevated with /SILENT /CLOSEAPPLICATIONS "
                                "/FORCEAPPLICATIONS /NORESTART /autoupdate=1 and waiting for it"));
        debugLog(QStringLiteral("Installer will show progress bar and wait for completion"));
        // The installing dialog takes over the single m_openDialog slot, so the previous dialog
        // has to be closed first.
        closeOpenDialog();
        openDialog(QStringLiteral("installing"));
        auto run = launcher->runElevated(installer,
            {QStringLiteral("/SILENT"), QStringLiteral("/CLOSEAPPLICATIONS"),
                QStringLiteral("/FORCEAPPLICATIONS"), QStringLiteral("/NORESTART"),
                QStringLiteral("/autoupdate=1")});
        exitCode = co_await run;
    } catch (const std::exception &error) {
        startError = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return false;

    // Any exit code, even a failing one, means that the installer did run, so the direct start is
    // not tried on top of it.
    if (exitCode) {
        debugLog(
            QStringLiteral("Installer completed with exit code: ") + QString::number(*exitCode));
    } else {
        debugLog(QStringLiteral("ERROR launching installer: ") + startError);
        debugLog(QStringLiteral("Trying to start the installer directly..."));
        try {
            // Passes /SP- where the elevated start passes /SILENT; the other switches are the
            // same.
            auto direct = launcher->runDirect(installer,
                {QStringLiteral("/SP-"), QStringLiteral("/CLOSEAPPLICATIONS"),
                    QStringLiteral("/FORCEAPPLICATIONS"), QStringLiteral("/NORESTART"),
                    QStringLiteral("/autoupdate=1")});
            exitCode = co_await direct;
        } catch (const std::exception &error) {
            if (!self)
                co_return false;
            debugLog(
                QStringLiteral("ERROR: Fallback also failed: ") + QString::fromUtf8(error.what()));
            closeOpenDialog();
            showUpdateErrorDialog(
                QStringLiteral(
                    "Failed to start the installer. Please try again later.\n\nDebug log: ")
                + m_debugLogPath);
            co_return false;
        }
        if (!self)
            co_return false;
        debugLog(QStringLiteral("Direct installer start ended with exit code: ")
            + QString::number(*exitCode));
    }

    // The exit code is set on every path that gets here, since a failed direct start has already
    // returned.
    if (*exitCode != 0) {
        // The kiosk goes on with the version it has; the installer did not replace it.
        debugLog(
            QStringLiteral("Installation failed with exit code: ") + QString::number(*exitCode));
        closeOpenDialog();
        showUpdateErrorDialog(QStringLiteral("Failed to install the update (exit code %1). "
                                             "Please try again later.\n\nDebug log: %2")
                                  .arg(*exitCode)
                                  .arg(m_debugLogPath));
        co_return false;
    }
    debugLog(QStringLiteral("Installation successful!"));
    debugLog(QStringLiteral("Installer should have launched the updated app."));
    debugLog(
        QStringLiteral("Current app (v") + runningVersion + QStringLiteral(") will exit now."));
    debugLog(kRule);
    debugLog(QStringLiteral("DEBUG LOG END - Current app v") + runningVersion
        + QStringLiteral(" exiting now"));
    debugLog(kRule);
    // Comes last so that the log is complete first. The default only asks the event loop to stop
    // and then returns, so the result below still reaches the caller.
    m_options.exitProcess(0);
    co_return true;
}

void AutoUpdateService::openDialog(const QString &kind, QVariantMap properties, bool dismissible)
{
    // Nobody waits for its answer; the task that is let go ends when the dialog closes.
    auto shown = startDialog(kind, std::move(properties), dismissible);
    Q_UNUSED(shown);
}

// Opens a dismissible dialog and waits for its answer. Callers compare the answer with the one
// value that means yes, so closing the dialog without choosing needs no case of its own.
QCoro::Task<QVariant> AutoUpdateService::askDialog(QString kind, QVariantMap properties)
{
    auto asking = startDialog(kind, std::move(properties), true);
    const QVariant answer = co_await asking;
    co_return answer;
}

// Not a coroutine itself: it opens the dialog, notes its id and returns the task that delivers the
// answer. It can therefore take the kind by reference, as nothing here runs after the return.
QCoro::Task<QVariant> AutoUpdateService::startDialog(
    const QString &kind, QVariantMap properties, bool dismissible)
{
    properties.insert(QStringLiteral("kind"), kind);
    auto &notices = platform::Notices::instance();
    // The dialog's id is learnt from its request, since it may close again at once.
    std::optional<int> id;
    const auto connection
        = connect(&notices, &platform::Notices::dialogRequested, this, [&id](int requested) {
              // Only the first request counts, so another dialog requested during the same call
              // cannot replace the id.
              if (!id)
                  id = requested;
          });
    auto shown = notices.showDialog(dialogComponent(), properties, dismissible);
    // The slot refers to the local id and must be gone before this function returns.
    disconnect(connection);
    m_openDialog = id;
    return shown;
}

// Does nothing when no dialog is remembered, so error paths can call it freely.
void AutoUpdateService::closeOpenDialog()
{
    if (!m_openDialog)
        return;
    auto &notices = platform::Notices::instance();
    // The user may have closed the dialog already, so its id is looked up among the open ones
    // first.
    if (notices.openDialogIds().contains(*m_openDialog))
        notices.closeDialog(*m_openDialog);
    m_openDialog.reset();
}

void AutoUpdateService::setProgress(double fraction)
{
    // Stored before the signal, so that a listener reading the property sees the new value.
    m_progress = fraction;
    emit downloadProgress(fraction);
}

// Opens and closes the file for every line, so the log holds everything up to the last step even
// if the process ends abruptly. If the file cannot be opened, the line still reaches the
// diagnostics.
void AutoUpdateService::debugLog(const QString &message)
{
    const QString line = QStringLiteral("[")
        + platform::Clock::current().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
        + QStringLiteral("] ") + message + u'\n';
    QFile file(m_debugLogPath);
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write(line.toUtf8());
    diag(line.trimmed());
}

// Called when a started run ends without a completed installation. Declining the offer does not
// lead here, because no run has started by then.
void AutoUpdateService::endRun()
{
    emit updateRunEnded();
}

} // namespace corvanta
