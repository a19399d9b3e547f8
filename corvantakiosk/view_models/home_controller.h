#pragma once

#include "corvantakiosk/models/banner_settings.h"
#include "platform/registry/service_registry.h"

#include <QObject>
#include <QTimer>

#include <chrono>

namespace corvanta {

// The attract banners: which image of the banner set is showing. The index moves on every
// step for the life of the controller.
class HomeController : public QObject, public platform::Lifecycle
{
    Q_OBJECT
    Q_PROPERTY(int currentBannerIndex READ currentBannerIndex NOTIFY currentBannerIndexChanged)
public:
    struct Durations
    {
        // The slideshow always steps at this pace; the banner set's own duration is not used.
        std::chrono::milliseconds slideStep {std::chrono::seconds(5)};
    };

    explicit HomeController(QObject *parent = nullptr);
    explicit HomeController(Durations durations, QObject *parent = nullptr);

    void onInit() override;

    int currentBannerIndex() const { return m_currentBannerIndex; }
    const models::BannerSettings &bannerSettings() const { return m_bannerSettings; }
    void setBannerSettings(models::BannerSettings settings);

signals:
    void currentBannerIndexChanged();

private:
    void _startImageSlideshow();
    void _advance();

    Durations m_durations;
    models::BannerSettings m_bannerSettings = models::BannerSettings::homeDefault();
    int m_currentBannerIndex = 0;
    QTimer m_step;
};

} // namespace corvanta
