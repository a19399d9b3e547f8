#pragma once

#include "platform/registry/service_registry.h"

#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace corvanta {

// The attract screen's banner choices, kept in the preferences: the banner type, how long
// each slideshow image stays, the slideshow images and the video. The attract screen
// follows every change at once.
class SettingsController : public QObject, public platform::Lifecycle
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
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

    // The parent is required: a default-constructible class would be made anew by the QML
    // engine instead of taken from create().
    explicit SettingsController(QObject *parent);

    // QML's singleton: the registered instance.
    static SettingsController *create(QQmlEngine *, QJSEngine *);

    void onInit() override;
    // The registry's end hook: keeps what is shown.
    void onClose() override;

    QString bannerType() const { return m_bannerType; }
    int slideDuration() const { return m_slideDuration; }
    QStringList bannerImages() const { return m_bannerImages; }
    QString bannerVideo() const { return m_bannerVideo; }
    // {"slideshow": "Image Slideshow", "video": "Video"}
    static QVariantMap bannerTypeLabels();

    // Each sets the value, writes its preference and then tells the watchers. A null type
    // is ignored.
    Q_INVOKABLE void setBannerType(const QString &type);
    Q_INVOKABLE void setSlideDuration(int seconds);

    // Copies picked media files into the "banners" folder of the documents folder (the
    // picker itself belongs to the banner settings page): images are appended to the
    // slideshow, or the one video replaces the banner video, by the banner type. Returns
    // false, with the "Failed to add media" notice, when a copy fails; images copied before
    // then stay listed.
    Q_INVOKABLE bool addMediaFiles(const QStringList &pickedFiles);
    // Deletes a copied image and drops the first entry with its path.
    Q_INVOKABLE void removeImage(const QString &path);
    // Deletes the copied video and empties the banner video.
    Q_INVOKABLE void clearVideo();
    // Writes the four preferences from the values shown, then tells staff how it went.
    Q_INVOKABLE void saveSettings();
    // Tells the watchers that the values are as they are (nothing is written).
    void notifyListeners() { emit bannerSettingsChanged(); }

    // The folder the copies go to.
    static QString bannersFolder();

    // Reads the four preferences; absent keys give the defaults.
    void _loadSettings();

signals:
    void bannerSettingsChanged();

private:
    QString m_bannerType = QStringLiteral("slideshow");
    int m_slideDuration = 5;
    QStringList m_bannerImages;
    QString m_bannerVideo;
};

} // namespace corvanta
