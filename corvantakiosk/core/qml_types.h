#pragma once

#include "corvantakiosk/core/theme/app_theme.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/contact_controller.h"
#include "corvantakiosk/view_models/payment_controller.h"
#include "corvantakiosk/view_models/pin_entry_controller.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "corvantakiosk/view_models/settings_controller.h"
#include "platform/registry/service_registry.h"

#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

namespace corvanta {

// QML reaches the application's controllers as singletons that hand out the instance the
// registry holds (the engine never makes its own, and never deletes it). Only permanent
// entries are exposed this way: a QML singleton is made once per engine and must never
// outlive its object. A controller that is not registered yet gives null (and a diagnostic
// line) rather than an error inside the engine.
template<class T>
T *registeredForQml(const char *name)
{
    auto &registry = platform::ServiceRegistry::instance();
    if (!registry.isRegistered<T>()) {
        diag(QStringLiteral("QML asked for %1 before it was registered").arg(QLatin1String(name)));
        return nullptr;
    }
    T *object = registry.find<T>();
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

struct AppThemeForeign
{
    Q_GADGET
    QML_FOREIGN(corvanta::AppTheme)
    QML_NAMED_ELEMENT(AppTheme)
    QML_SINGLETON
public:
    static AppTheme *create(QQmlEngine *, QJSEngine *)
    {
        AppTheme *theme = &AppTheme::instance();
        QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
        return theme;
    }
};

struct CartControllerForeign
{
    Q_GADGET
    QML_FOREIGN(corvanta::CartController)
    QML_NAMED_ELEMENT(CartController)
    QML_SINGLETON
public:
    static CartController *create(QQmlEngine *, QJSEngine *)
    {
        return registeredForQml<CartController>("CartController");
    }
};

struct ContactControllerForeign
{
    Q_GADGET
    QML_FOREIGN(corvanta::ContactController)
    QML_NAMED_ELEMENT(ContactController)
    QML_SINGLETON
public:
    static ContactController *create(QQmlEngine *, QJSEngine *)
    {
        return registeredForQml<ContactController>("ContactController");
    }
};

struct PaymentControllerForeign
{
    Q_GADGET
    QML_FOREIGN(corvanta::PaymentController)
    QML_NAMED_ELEMENT(PaymentController)
    QML_SINGLETON
public:
    static PaymentController *create(QQmlEngine *, QJSEngine *)
    {
        return registeredForQml<PaymentController>("PaymentController");
    }
};

struct PinEntryControllerForeign
{
    Q_GADGET
    QML_FOREIGN(corvanta::PinEntryController)
    QML_NAMED_ELEMENT(PinEntryController)
    QML_SINGLETON
public:
    static PinEntryController *create(QQmlEngine *, QJSEngine *)
    {
        return registeredForQml<PinEntryController>("PinEntryController");
    }
};

struct ServiceSelectionControllerForeign
{
    Q_GADGET
    QML_FOREIGN(corvanta::ServiceSelectionController)
    QML_NAMED_ELEMENT(ServiceSelectionController)
    QML_SINGLETON
public:
    static ServiceSelectionController *create(QQmlEngine *, QJSEngine *)
    {
        return registeredForQml<ServiceSelectionController>("ServiceSelectionController");
    }
};

struct SettingsControllerForeign
{
    Q_GADGET
    QML_FOREIGN(corvanta::SettingsController)
    QML_NAMED_ELEMENT(SettingsController)
    QML_SINGLETON
public:
    static SettingsController *create(QQmlEngine *, QJSEngine *)
    {
        return registeredForQml<SettingsController>("SettingsController");
    }
};

// Keeps the module's type registration in a static library's link: call once before the
// first QML of the module loads (the entry and the tests do).
void linkQmlModule();

} // namespace corvanta
