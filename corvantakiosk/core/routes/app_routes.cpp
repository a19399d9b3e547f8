/*
 * Turns a table of route names and QML files into the specs the navigator works from. A small
 * helper builds each spec, so a row states only what differs from a 300 ms fade without a fresh
 * page per visit. The demo selector and the print confirmation are built apart from the table and
 * join it only in the full list.
 */
#include "corvantakiosk/core/routes/app_routes.h"

#include "corvantakiosk/views/demo/demo_selector_controller.h"
#include "corvantakiosk/views/order/print_confirmation_state.h"

namespace corvanta {

namespace {

platform::RouteSpec route(const char *name, const char *file, bool fresh = false,
    platform::Transition transition = platform::Transition::Fade,
    int durationMs = AppRoutes::kFadeMs)
{
    platform::RouteSpec spec;
    spec.name = QString::fromLatin1(name);
    spec.page = AppRoutes::screenUrl(QString::fromLatin1(file));
    spec.transition = transition;
    spec.durationMs = durationMs;
    spec.freshEachVisit = fresh;
    return spec;
}

} // namespace

QUrl AppRoutes::screenUrl(const QString &relativePath)
{
    // The prefix ends in a slash, so `relativePath` must not start with one:
    // "views/home/HomeScreen.qml" gives "qrc:/qt/qml/Corvanta/views/home/HomeScreen.qml".
    return QUrl(QStringLiteral("qrc:/qt/qml/Corvanta/") + relativePath);
}

QList<platform::RouteSpec> AppRoutes::pages()
{
    // Names the bare boolean for the rows below; the cart, printer settings, payment and internet
    // status rows pass it.
    constexpr bool fresh = true;
    // The arguments are positional, so "/branch-details" has to spell out `false` to reach its
    // transition and duration.
    return {
        route("/splash", "views/splash/SplashScreen.qml"),
        route("/home", "views/home/HomeScreen.qml"),
        route("/menu", "views/menu/MenuScreen.qml"),
        route("/cart", "views/cart/CartScreen.qml", fresh),
        route("/orderSuccess", "views/order/OrderSuccessScreen.qml"),
        route("/banner-settings", "views/settings/BannerSettings.qml"),
        route("/settings", "views/settings/SettingsScreen.qml"),
        route("/about-application", "views/about/AboutApplicationScreen.qml"),
        route("/printer-settings", "views/settings/PrinterSettingsScreen.qml", fresh),
        route("/payment-settings", "views/settings/PaymentSettingsScreen.qml"),
        route("/branch-information", "views/settings/BranchInformationScreen.qml"),
        route("/autosms", "views/support/AutoSms.qml"),
        route("/language", "views/language/LanguageScreen.qml"),
        route("/support", "views/support/SupportScreen.qml"),
        route("/payment", "views/order/PaymentScreen.qml", fresh),
        route("/device-information", "views/settings/DeviceInformationScreen.qml"),
        route("/service-selection", "views/order/ServiceSelectionScreen.qml"),
        route("/internet-status", "views/internet/InternetStatusScreen.qml", fresh),
        route("/branch-details", "views/branch/BranchDetailsScreen.qml", false,
            platform::Transition::SlideFromRight, kSlideMs),
    };
}

platform::RouteSpec AppRoutes::demoSelector()
{
    return route(DemoSelectorController::kRoute, "views/demo/DemoSelectorScreen.qml");
}

platform::RouteSpec AppRoutes::printConfirmation()
{
    return route(PrintConfirmationState::kRoute, "views/order/PrintConfirmationScreen.qml");
}

QList<platform::RouteSpec> AppRoutes::allPages()
{
    // Appends to a copy of the table, so pages() itself stays free of the two extra routes.
    QList<platform::RouteSpec> all = pages();
    all.append(demoSelector());
    all.append(printConfirmation());
    return all;
}

} // namespace corvanta
