#include "corvantakiosk/view_models/menu_locator.h"

#include "corvantakiosk/view_models/menu_catalogue.h"
#include "platform/navigation/navigator.h"
#include "platform/registry/service_registry.h"

namespace corvanta {

MenuLocator::MenuLocator(QObject *parent)
    : QObject(parent)
{
    // Each return to the home page reads the stored menu into memory when the store has
    // changed since it was last read, once the page has come up, so the menu page that
    // follows finds it there. While the back-office's list is fresh the menu page shows that
    // one, and the read waits until it is stale.
    platform::Navigator &navigator = platform::Navigator::instance();
    connect(&navigator, &platform::Navigator::currentRouteChanged, this, [&navigator] {
        if (navigator.currentRoute() == QLatin1String(kHomeRoute))
            CatalogueHolder::preloadStored(
                kPreloadDelay, std::chrono::seconds(MenuViewModel::kFreshSeconds));
    });
}

MenuLocator &MenuLocator::instance()
{
    static MenuLocator *locator = new MenuLocator(nullptr);
    return *locator;
}

MenuLocator *MenuLocator::create(QQmlEngine *, QJSEngine *)
{
    MenuLocator *locator = &instance();
    QJSEngine::setObjectOwnership(locator, QJSEngine::CppOwnership);
    return locator;
}

MenuViewModel *MenuLocator::menu()
{
    MenuViewModel::registerForFirstUse();
    MenuViewModel *current = platform::ServiceRegistry::instance().tryFind<MenuViewModel>();
    if (current && current != m_handedOut.data()) {
        if (m_handedOut)
            disconnect(m_handedOut, nullptr, this, nullptr);
        m_handedOut = current;
        QJSEngine::setObjectOwnership(current, QJSEngine::CppOwnership);
        // Told after the removal has finished, so the next read may build a new one.
        connect(
            current, &QObject::destroyed, this, &MenuLocator::menuChanged, Qt::QueuedConnection);
        emit menuMade(current);
    }
    return current;
}

void MenuLocator::registryChanged()
{
    emit menuChanged();
}

} // namespace corvanta
