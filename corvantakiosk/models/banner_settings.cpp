/*
 * Builds the default banner set by position, so the initialiser must follow the struct's field
 * order.
 */
#include "corvantakiosk/models/banner_settings.h"

namespace models {

BannerSettings BannerSettings::homeDefault()
{
    const QString banner = QStringLiteral("assets/images/burger-banner.png");
    return BannerSettings {false, {banner, banner, banner}, std::chrono::seconds(5)};
}

} // namespace models
