#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

namespace models {

// An attract-screen banner set (no JSON form).
struct BannerSettings
{
    bool isEnabled = false;
    QStringList images; // image asset paths
    std::chrono::seconds slideDuration {5};

    // The set the home controller holds: disabled, three copies of the burger banner, 5 s.
    static BannerSettings homeDefault();

    friend bool operator==(const BannerSettings &, const BannerSettings &) = default;
};

} // namespace models
