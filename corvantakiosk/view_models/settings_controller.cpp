#include "corvantakiosk/view_models/settings_controller.h"

#include "corvantakiosk/utils/diagnostics.h"
#include "platform/prefs/preferences.h"

namespace corvanta {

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
    emit bannerSettingsChanged();
}

void SettingsController::setBannerType(const QString &type)
{
    m_bannerType = type;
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

} // namespace corvanta
