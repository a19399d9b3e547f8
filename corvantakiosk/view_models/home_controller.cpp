/*
 * Cycles an index through the banner images with a single-shot timer: onInit arms it, and each
 * timeout moves the index, emits the change and arms it again.
 */
#include "corvantakiosk/view_models/home_controller.h"

namespace corvanta {

HomeController::HomeController(QObject *parent)
    : HomeController(Durations {}, parent)
{ }

HomeController::HomeController(Durations durations, QObject *parent)
    : QObject(parent)
    , m_durations(durations)
{
    m_step.setSingleShot(true);
    connect(&m_step, &QTimer::timeout, this, &HomeController::_advance);
}

void HomeController::onInit()
{
    _startImageSlideshow();
}

void HomeController::setBannerSettings(models::BannerSettings settings)
{
    m_bannerSettings = std::move(settings);
}

void HomeController::_startImageSlideshow()
{
    if (m_bannerSettings.images.isEmpty())
        return;
    m_step.start(m_durations.slideStep);
}

void HomeController::_advance()
{
    // With three images the index runs 0, 1, 2, 0; an index past the end of a shorter or empty set
    // also returns to 0.
    const int last = int(m_bannerSettings.images.size()) - 1;
    m_currentBannerIndex = m_currentBannerIndex < last ? m_currentBannerIndex + 1 : 0;
    emit currentBannerIndexChanged();
    _startImageSlideshow();
}

} // namespace corvanta
