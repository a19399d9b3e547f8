/*
 * Hands QML one process-wide object that holds the attract screen's timings and builds the
 * addresses of its pictures.
 */
#include "corvantakiosk/views/home/home_screen_support.h"

#include "corvantakiosk/utils/app_assets.h"

namespace corvanta {

HomeScreenSupport &HomeScreenSupport::instance()
{
    static HomeScreenSupport support;
    return support;
}

HomeScreenSupport *HomeScreenSupport::create(QQmlEngine *, QJSEngine *)
{
    HomeScreenSupport *support = &instance();
    // The object is a function-local static, so the QML engine must never delete it; C++ ownership
    // rules that out.
    QJSEngine::setObjectOwnership(support, QJSEngine::CppOwnership);
    return support;
}

void HomeScreenSupport::setDurations(Durations durations)
{
    m_durations = durations;
    emit durationsChanged();
}

QUrl HomeScreenSupport::builtInBanner(Qt::Orientation orientation)
{
    return appAssetUrl(orientation == Qt::Vertical
            ? QStringLiteral("images/burger-banner-portrait.png")
            : QStringLiteral("images/burger-banner.png"));
}

QUrl HomeScreenSupport::builtInBannerFor(qreal width, qreal height)
{
    // A square area counts as landscape: 1080 by 1920 gives the portrait drawing, 1080 by 1080 the
    // landscape one.
    return builtInBanner(height > width ? Qt::Vertical : Qt::Horizontal);
}

QUrl HomeScreenSupport::fileUrl(const QString &path)
{
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

} // namespace corvanta
