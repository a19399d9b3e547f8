#pragma once

#include <QString>
#include <QUrl>

namespace corvanta {

// A file of the application's assets (data/app_assets beside the program) as a URL for QML,
// e.g. "images/burger-banner.png"; empty while no engine with an assets folder runs.
QUrl appAssetUrl(const QString &relativePath);

} // namespace corvanta
