/*
 * Keeps the banner settings in memory and in the preferences, and manages the copied media files
 * behind them. onInit loads the values, each setter writes its own preference at once, and onClose
 * writes all four again through saveSettings. Picked files are copied into the banners folder, and
 * the settings hold the paths of those copies. One signal, bannerSettingsChanged, stands for a
 * change of any value.
 */
#include "corvantakiosk/view_models/settings_controller.h"

#include "corvantakiosk/utils/qml_module.h"

#include "corvantakiosk/utils/diagnostics.h"
#include "platform/clock/clock.h"
#include "platform/folders/app_folders.h"
#include "platform/navigation/notices.h"
#include "platform/prefs/preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvanta {

SettingsController *SettingsController::create(QQmlEngine *, QJSEngine *)
{
    return registeredForQml<SettingsController>("SettingsController");
}

SettingsController::SettingsController(QObject *parent)
    : QObject(parent)
{ }

void SettingsController::onInit()
{
    _loadSettings();
}

QVariantMap SettingsController::bannerTypeLabels()
{
    return {{QStringLiteral("slideshow"), QStringLiteral("Image Slideshow")},
        {QStringLiteral("video"), QStringLiteral("Video")}};
}

void SettingsController::_loadSettings()
{
    auto &prefs = platform::Preferences::instance();
    m_bannerType
        = prefs.getString(QLatin1String(kBannerTypeKey)).value_or(QStringLiteral("slideshow"));
    m_slideDuration = int(prefs.getInt(QLatin1String(kSlideDurationKey)).value_or(5));
    m_bannerImages = prefs.getStringList(QLatin1String(kBannerImagesKey)).value_or(QStringList());
    m_bannerVideo = prefs.getString(QLatin1String(kBannerVideoKey)).value_or(QString());
    // Sent once, after all four values are read, so watchers do not see a half-loaded mix.
    emit bannerSettingsChanged();
}

void SettingsController::onClose()
{
    saveSettings();
}

void SettingsController::setBannerType(const QString &type)
{
    // Only a null text is ignored; an empty one is stored. Any type other than "slideshow" makes
    // addMediaFiles take the video branch.
    if (type.isNull())
        return;
    m_bannerType = type;
    // When the write fails the new value still holds in memory, and the next saveSettings tries to
    // write it again.
    if (!platform::Preferences::instance().setString(QLatin1String(kBannerTypeKey), type))
        diag(QStringLiteral("Could not save the banner type"));
    emit bannerSettingsChanged();
}

void SettingsController::setSlideDuration(int seconds)
{
    m_slideDuration = seconds;
    if (!platform::Preferences::instance().setInt(QLatin1String(kSlideDurationKey), seconds))
        diag(QStringLiteral("Could not save the slide duration"));
    emit bannerSettingsChanged();
}

QString SettingsController::bannersFolder()
{
    // Only builds the path; the folder itself is made when the first file is copied.
    return QDir(platform::AppFolders::documents()).filePath(QStringLiteral("banners"));
}

namespace {

using platform::Notices;

void failed(const QString &message)
{
    Notices::instance().showNotice(
        QStringLiteral("Error"), message, Notices::Position::Bottom, 3000);
}

// Copies one picked file into the banners folder under "<milliseconds>_<name>"; empty when
// the copy failed.
QString copyIntoBanners(const QString &picked)
{
    const QString folder = SettingsController::bannersFolder();
    if (!QDir().mkpath(folder))
        return {};
    // The time in front keeps files of the same name apart when they are copied at different
    // moments: "a.png" copied at 1000 ms becomes "1000_a.png". QFile::copy never overwrites, so a
    // name that already exists counts as a failed copy.
    const QString name = QString::number(platform::Clock::current().now().toMSecsSinceEpoch())
        + QLatin1Char('_') + QFileInfo(picked).fileName();
    const QString target = QDir(folder).absoluteFilePath(name);
    if (!QFile::copy(picked, target))
        return {};
    return target;
}

} // namespace

bool SettingsController::addMediaFiles(const QStringList &pickedFiles)
{
    auto &prefs = platform::Preferences::instance();
    bool ok = true;
    if (m_bannerType == QLatin1String("slideshow")) {
        for (const QString &picked : pickedFiles) {
            const QString copy = copyIntoBanners(picked);
            if (copy.isEmpty()) {
                ok = false;
                break;
            }
            m_bannerImages << copy;
        }
        // The list is written only when every copy succeeded. If the third of three fails, the
        // first two are in the list in memory but reach the preferences with the next write of the
        // list. An empty pick writes the list unchanged and returns true.
        if (ok)
            ok = prefs.setStringList(QLatin1String(kBannerImagesKey), m_bannerImages);
    } else if (!pickedFiles.isEmpty()) {
        // There is one banner video, so just the first picked file is used. With nothing picked
        // this branch is skipped and the result is true.
        const QString copy = copyIntoBanners(pickedFiles.first());
        ok = !copy.isEmpty();
        if (ok) {
            m_bannerVideo = copy;
            ok = prefs.setString(QLatin1String(kBannerVideoKey), copy);
        }
    }
    // Sent after a failure too, because images copied before it are already in the list.
    emit bannerSettingsChanged();
    if (!ok)
        failed(QStringLiteral("Failed to add media. Please try again."));
    return ok;
}

void SettingsController::removeImage(const QString &path)
{
    // A file that is already gone counts as deleted, so its entry can still be dropped. If the
    // deletion fails, the entry stays and the list keeps matching the folder.
    bool ok = !QFile::exists(path) || QFile::remove(path);
    if (ok) {
        m_bannerImages.removeOne(path);
        ok = platform::Preferences::instance().setStringList(
            QLatin1String(kBannerImagesKey), m_bannerImages);
        // The list in memory has changed, so watchers are told even when writing the preference
        // failed.
        emit bannerSettingsChanged();
    }
    if (!ok)
        failed(QStringLiteral("Failed to remove image. Please try again."));
}

void SettingsController::clearVideo()
{
    // An empty path or a missing file needs no deletion, and the setting is then simply emptied.
    // If an existing file cannot be deleted, the setting keeps its path.
    bool ok
        = m_bannerVideo.isEmpty() || !QFile::exists(m_bannerVideo) || QFile::remove(m_bannerVideo);
    if (ok) {
        m_bannerVideo.clear();
        ok = platform::Preferences::instance().setString(QLatin1String(kBannerVideoKey), QString());
        emit bannerSettingsChanged();
    }
    if (!ok)
        failed(QStringLiteral("Failed to clear video. Please try again."));
}

void SettingsController::saveSettings()
{
    auto &prefs = platform::Preferences::instance();
    // The writes run in this order and stop at the first that fails, so the later preferences keep
    // their earlier values.
    const bool ok = prefs.setString(QLatin1String(kBannerTypeKey), m_bannerType)
        && prefs.setInt(QLatin1String(kSlideDurationKey), m_slideDuration)
        && prefs.setStringList(QLatin1String(kBannerImagesKey), m_bannerImages)
        && prefs.setString(QLatin1String(kBannerVideoKey), m_bannerVideo);
    if (ok)
        Notices::instance().showNotice(QStringLiteral("Success"),
            QStringLiteral("Settings saved successfully"), Notices::Position::Top, 2000);
    else
        Notices::instance().showNotice(QStringLiteral("Error"),
            QStringLiteral("Failed to save settings. Please try again."), Notices::Position::Top,
            2000);
}

} // namespace corvanta
