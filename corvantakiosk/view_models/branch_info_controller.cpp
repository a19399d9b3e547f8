/*
 * Loads the branch and tenant details into a map and turns them into labelled rows for display.
 * onInit() starts loadStoreInfo() in the background; it refreshes the store information, fills a
 * new map and swaps it in before branchInfoChanged() is sent. The row methods read that map
 * through getValueAsString(), which puts "Not Set" in place of empty values. The same key texts
 * link keys(), the loading and the rows, so a renamed key has to change in all of them.
 */
#include "corvantakiosk/view_models/branch_info_controller.h"

#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/diagnostics.h"

#include <QPointer>

namespace corvanta {

// The order here is the order of the diagnostic line. A key that loadStoreInfo() does not fill
// shows there with an empty value.
const QStringList &BranchInfoController::keys()
{
    static const QStringList list {QStringLiteral("branchId"), QStringLiteral("branchName"),
        QStringLiteral("branchEmail"), QStringLiteral("branchPhone"),
        QStringLiteral("branchAddress"), QStringLiteral("city"), QStringLiteral("state"),
        QStringLiteral("zipCode"), QStringLiteral("tenantId"), QStringLiteral("tenantName"),
        QStringLiteral("subdomain"), QStringLiteral("foodLicenseNumber"),
        QStringLiteral("taxRegNumber")};
    return list;
}

BranchInfoController::BranchInfoController(QObject *parent)
    : QObject(parent)
{ }

BranchInfoController *BranchInfoController::ensure()
{
    auto &registry = platform::ServiceRegistry::instance();
    // Looking first makes repeated calls return the same instance; only the first one creates it
    // and hands its ownership to the registry.
    if (auto *registered = registry.tryFind<BranchInfoController>())
        return registered;
    return registry.put(std::make_unique<BranchInfoController>());
}

void BranchInfoController::onInit()
{
    runInBackground(loadStoreInfo());
}

QCoro::Task<> BranchInfoController::loadStoreInfo()
{
    QPointer<BranchInfoController> self(this);
    try {
        co_await StoreInfoManager::initialize();
        co_await StoreInfoManager::refreshStoreInfo();
        // Both calls above are static and need no controller, so one test after the second wait is
        // enough before members are used.
        if (!self)
            co_return;
        QVariantMap info;
        {
            // A value of the wrong kind fails the whole read: the page keeps what it showed.
            StoreInfoManager::StrictReading strict;
            // The guard lives only in this block, which ends before the signal is sent. Nothing in
            // it waits, so the coroutine cannot be suspended while the guard is alive.
            info.insert(QStringLiteral("branchId"), StoreInfoManager::branchId());
            info.insert(QStringLiteral("branchName"), StoreInfoManager::branchName());
            info.insert(QStringLiteral("branchEmail"), StoreInfoManager::branchEmail());
            info.insert(QStringLiteral("branchPhone"), StoreInfoManager::branchPhone());
            info.insert(QStringLiteral("branchAddress"), StoreInfoManager::branchAddress());
            info.insert(QStringLiteral("city"), StoreInfoManager::city());
            info.insert(QStringLiteral("state"), StoreInfoManager::state());
            info.insert(QStringLiteral("zipCode"), StoreInfoManager::zipCode());
            info.insert(QStringLiteral("tenantId"), StoreInfoManager::tenantId());
            info.insert(QStringLiteral("tenantName"), StoreInfoManager::tenantName());
            info.insert(QStringLiteral("subdomain"), StoreInfoManager::subdomain());
            info.insert(QStringLiteral("foodLicenseNumber"), StoreInfoManager::foodLicenseNumber());
            info.insert(QStringLiteral("taxRegNumber"), StoreInfoManager::taxRegNumber());
        }
        // The member is replaced only after every value has been read; an exception further up
        // skips this line and the signal.
        m_branchInfo = info;
        emit branchInfoChanged();
        QStringList shown;
        for (const QString &key : keys())
            shown << key + QStringLiteral(": ") + info.value(key).toString();
        diag(QStringLiteral("📋 Branch Info Loaded: {") + shown.join(QStringLiteral(", "))
            + QLatin1Char('}'));
    } catch (const std::exception &error) {
        diag(QStringLiteral("❌ Error loading branch info: ") + QString::fromUtf8(error.what()));
    }
}

QString BranchInfoController::getValueAsString(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("Not Set");
    // In Qt 6 a QVariant holding an empty QString is not null, so the test above does not catch
    // it.
    if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
        return QStringLiteral("Not Set");
    const bool number = value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int
        || value.typeId() == QMetaType::Double || value.typeId() == QMetaType::ULongLong;
    // A numeric 0 counts as missing, so an id of 0 reads "Not Set" and 17 reads "17". The text "0"
    // is not of a number type and stays "0".
    if (number && value.toDouble() == 0)
        return QStringLiteral("Not Set");
    return value.toString();
}

InfoRows BranchInfoController::rows(const QList<std::pair<QString, QString>> &labelsAndKeys) const
{
    InfoRows list;
    // value() gives an invalid QVariant for an absent key, which becomes "Not Set", so the number
    // and order of rows stay the same even while the map is empty.
    for (const auto &[label, key] : labelsAndKeys)
        list << InfoRow {label, getValueAsString(m_branchInfo.value(key))};
    return list;
}

InfoRows BranchInfoController::restaurantRows() const
{
    // The labels are translated on each call, so rows built after a language change carry the new
    // language; rows handed out earlier keep theirs.
    return rows({{tr("Branch Name"), QStringLiteral("branchName")},
        {tr("Branch Email"), QStringLiteral("branchEmail")},
        {tr("Branch Phone"), QStringLiteral("branchPhone")},
        {tr("Street Address"), QStringLiteral("branchAddress")},
        {tr("City"), QStringLiteral("city")}, {tr("State"), QStringLiteral("state")},
        {tr("ZIP Code"), QStringLiteral("zipCode")}});
}

InfoRows BranchInfoController::licenceRows() const
{
    return rows({{tr("Food License Number"), QStringLiteral("foodLicenseNumber")},
        {tr("Tax Registration (GSTIN)"), QStringLiteral("taxRegNumber")}});
}

} // namespace corvanta
