#pragma once

#include "corvantakiosk/storage/store_info_manager.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

namespace corvanta {

// Screens read the store information as the singleton `StoreInfo`: the manager's notifier, whose
// typed properties follow every change of the record or the branch's POS settings.
struct StoreInfoForeign
{
    Q_GADGET
    QML_FOREIGN(StoreInfoNotifier)
    QML_NAMED_ELEMENT(StoreInfo)
    QML_SINGLETON
public:
    static StoreInfoNotifier *create(QQmlEngine *, QJSEngine *)
    {
        StoreInfoNotifier *notifier = &StoreInfoManager::notifier();
        QJSEngine::setObjectOwnership(notifier, QJSEngine::CppOwnership);
        return notifier;
    }
};

} // namespace corvanta
