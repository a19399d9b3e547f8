#pragma once

#include "platform/navigation/navigator.h"

#include <QList>
#include <QString>

namespace corvanta {

// The named routes through which every screen is reached, in table order. Every route
// fades in, except "/branch-details", which slides in from the right in 250 ms.
class AppRoutes
{
public:
    AppRoutes() = delete;

    static constexpr int kFadeMs = 300;
    static constexpr int kSlideMs = 250;

    static QList<platform::RouteSpec> pages();
    // The demo build's outlet selector: no route of the table, only ever opened by the start-up
    // screen as the whole stack, under DemoSelectorController::kRoute.
    static platform::RouteSpec demoSelector();
    // The print confirmation: no route of the table, only ever opened as the whole stack by the
    // payment screens with the order it confirms, under PrintConfirmationState::kRoute.
    static platform::RouteSpec printConfirmation();
    // What the navigator knows: the table, the demo selector and the print confirmation.
    static QList<platform::RouteSpec> allPages();
    // The QML file of a screen of the module, e.g. "views/home/HomeScreen.qml".
    static QUrl screenUrl(const QString &relativePath);
};

} // namespace corvanta
