#pragma once

#include "corvantakiosk/view_models/menu_view_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace corvanta {

// How a page reaches the menu view model in force, which the registry may replace: one
// process-wide instance, the QML singleton `MenuLocator`, whose `menu` follows a replacement.
class MenuLocator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(corvanta::MenuViewModel *menu READ menu NOTIFY menuChanged)
public:
    static constexpr const char *kHomeRoute = "/home";
    // From the home page's arrival to the read of the stored menu.
    static constexpr std::chrono::milliseconds kPreloadDelay {1000};

    explicit MenuLocator(QObject *parent);
    static MenuLocator &instance();
    static MenuLocator *create(QQmlEngine *, QJSEngine *);

    // The registry's menu view model, made now when none is live (the menu page registers it
    // as it opens, as after a removal).
    MenuViewModel *menu();
    // The code that removes or registers the menu view model tells the locator.
    void registryChanged();
    // The menu view model handed out last while it lives; never makes one (for readers that
    // only use the menu when a page has opened it).
    MenuViewModel *live() const { return m_handedOut.data(); }

signals:
    void menuChanged();
    // A new menu view model was handed out.
    void menuMade(MenuViewModel *menu);

private:
    QPointer<MenuViewModel> m_handedOut;
};

} // namespace corvanta
