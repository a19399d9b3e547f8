/*
 * Holds the category layout and the kiosk's category order in memory and mirrors both to the
 * preferences. Start-up fills them through _load; later edits come through setLayout and
 * saveOrder, which update memory and emit before they write, so a failed write loses only the
 * saved copy, not the choice on screen. The signals serve bindings, while the onOrderChanged
 * callback has the menu sort again.
 */
#include "corvantakiosk/view_models/category_display_controller.h"

#include "corvantakiosk/models/category.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "platform/prefs/preferences.h"

namespace corvanta {

CategoryDisplayController::CategoryDisplayController(QObject *parent)
    : QObject(parent)
{ }

CategoryDisplayController *CategoryDisplayController::ensure()
{
    auto &registry = platform::ServiceRegistry::instance();
    if (auto *registered = registry.tryFind<CategoryDisplayController>())
        return registered;
    return registry.put(std::make_unique<CategoryDisplayController>(nullptr), true);
}

CategoryDisplayController *CategoryDisplayController::create(QQmlEngine *, QJSEngine *)
{
    CategoryDisplayController *controller = ensure();
    // The engine takes ownership of a singleton that create() returns unless told otherwise, and
    // would then delete an object the registry holds.
    QJSEngine::setObjectOwnership(controller, QJSEngine::CppOwnership);
    return controller;
}

void CategoryDisplayController::onInit()
{
    _load();
}

void CategoryDisplayController::_load()
{
    try {
        auto &preferences = platform::Preferences::instance();
        const auto stored = preferences.getString(QString::fromLatin1(kLayoutKey));
        // An absent key or any other text, even "Horizontal", falls back to vertical.
        const QString layout = stored == QStringLiteral("horizontal") ? QStringLiteral("horizontal")
                                                                      : QStringLiteral("vertical");
        if (layout != m_layout) {
            m_layout = layout;
            emit layoutChanged();
        }
        const QStringList order
            = preferences.getStringList(QString::fromLatin1(kOrderKey)).value_or(QStringList());
        if (order != m_categoryOrder) {
            m_categoryOrder = order;
            emit categoryOrderChanged();
        }
        // An empty order leaves the list as it came, so there is nothing to apply at start-up.
        if (!m_categoryOrder.isEmpty() && onOrderChanged)
            onOrderChanged();
    } catch (const std::exception &error) {
        diag(QStringLiteral("CategoryDisplayController: could not read the category choices: ")
            + QString::fromUtf8(error.what()));
    }
}

void CategoryDisplayController::setLayout(const QString &value)
{
    const QString layout = value == QLatin1String("horizontal") ? QStringLiteral("horizontal")
                                                                : QStringLiteral("vertical");
    if (layout != m_layout) {
        m_layout = layout;
        emit layoutChanged();
    }
    // Written even when the layout is unchanged, so choosing it again retries a save that failed.
    if (!platform::Preferences::instance().setString(QString::fromLatin1(kLayoutKey), layout))
        diag(QStringLiteral("CategoryDisplayController: could not save layout"));
}

void CategoryDisplayController::saveOrder(const QStringList &ids)
{
    QStringList order;
    order.reserve(ids.size());
    for (const QString &id : ids) {
        // applyOrder puts this entry first by itself, so it needs no rank: "3", "0", "1" is kept
        // as "3", "1".
        if (id != QLatin1String(Category::kAllItemsId))
            order.append(id);
    }
    if (order != m_categoryOrder) {
        m_categoryOrder = order;
        emit categoryOrderChanged();
    }
    if (!platform::Preferences::instance().setStringList(QString::fromLatin1(kOrderKey), order))
        diag(QStringLiteral("CategoryDisplayController: could not save order: the preferences "
                            "file could not be written"));
    // Unlike in _load, an empty order is passed on too: after resetOrder the menu has to drop the
    // old sorting.
    if (onOrderChanged)
        onOrderChanged();
}

} // namespace corvanta
