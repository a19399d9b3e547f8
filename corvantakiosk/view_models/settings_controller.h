#pragma once

#include "platform/registry/service_registry.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace corvanta {

// The attract screen's banner choices, kept in the preferences: the banner type, how long
// each slideshow image stays, the slideshow images and the video. The attract screen
// follows every change at once.
class SettingsController : public QObject, public platform::Lifecycle
{
    Q_OBJECT
    Q_PROPERTY(QString bannerType READ bannerType NOTIFY bannerSettingsChanged)
    Q_PROPERTY(int slideDuration READ slideDuration NOTIFY bannerSettingsChanged)
    Q_PROPERTY(QStringList bannerImages READ bannerImages NOTIFY bannerSettingsChanged)
    Q_PROPERTY(QString bannerVideo READ bannerVideo NOTIFY bannerSettingsChanged)
    Q_PROPERTY(QVariantMap bannerTypeLabels READ bannerTypeLabels CONSTANT)
public:
    static constexpr const char *kBannerTypeKey = "banner_type";
    static constexpr const char *kSlideDurationKey = "slide_duration";
    static constexpr const char *kBannerImagesKey = "banner_images";
    static constexpr const char *kBannerVideoKey = "banner_video";

    explicit SettingsController(QObject *parent = nullptr);

    void onInit() override;

    QString bannerType() const { return m_bannerType; }
    int slideDuration() const { return m_slideDuration; }
    QStringList bannerImages() const { return m_bannerImages; }
    QString bannerVideo() const { return m_bannerVideo; }
    // {"slideshow": "Image Slideshow", "video": "Video"}
    static QVariantMap bannerTypeLabels();

    // Each sets the value, writes its preference and then tells the watchers.
    Q_INVOKABLE void setBannerType(const QString &type);
    Q_INVOKABLE void setSlideDuration(int seconds);

    // Reads the four preferences; absent keys give the defaults.
    void _loadSettings();

    // The media picker, copies, removal and the explicit save belong to the banner settings
    // page and arrive with it.

signals:
    void bannerSettingsChanged();

private:
    QString m_bannerType = QStringLiteral("slideshow");
    int m_slideDuration = 5;
    QStringList m_bannerImages;
    QString m_bannerVideo;
};

} // namespace corvanta
