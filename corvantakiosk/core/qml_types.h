#pragma once

#include "corvantakiosk/core/theme/app_theme.h"

#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

namespace corvanta {

// QML reaches the application's process-wide objects as singletons that hand out the one
// C++ instance (the engine never makes its own, and never deletes it).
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

// Keeps the module's type registration in a static library's link: call once before the
// first QML of the module loads (the entry and the tests do).
void linkQmlModule();

} // namespace corvanta
