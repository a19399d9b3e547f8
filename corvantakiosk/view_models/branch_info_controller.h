#pragma once

#include "corvantakiosk/view_models/info_rows.h"
#include "platform/registry/service_registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantMap>

namespace corvanta {

// What the branch information page shows: the branch's contact details, address and licence
// numbers as the store record in secure storage holds them. A registry entry that is not
// permanent: the page registers one when none is, and one load runs when it starts.
class BranchInfoController : public QObject, public platform::Lifecycle
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap branchInfo READ branchInfo NOTIFY branchInfoChanged)
public:
    // The keys of a completed load, in their order.
    static const QStringList &keys();

    explicit BranchInfoController(QObject *parent = nullptr);

    // The registered controller; registers one (which starts its load) when none is.
    static BranchInfoController *ensure();

    // Starts loadStoreInfo() without waiting for it.
    void onInit() override;

    QVariantMap branchInfo() const { return m_branchInfo; }

    // Reads the store record again from secure storage and replaces branchInfo with its
    // values. A failure, a value of the wrong kind in the record included, only writes a
    // diagnostic line: branchInfo keeps what it held. Never raises.
    QCoro::Task<> loadStoreInfo();

    // "Not Set" for an absent value, the empty text and the number 0; else the value's text.
    static QString getValueAsString(const QVariant &value);

    // The two sections of the page, from branchInfo.
    InfoRows restaurantRows() const;
    InfoRows licenceRows() const;

signals:
    void branchInfoChanged();

private:
    InfoRows rows(const QList<std::pair<QString, QString>> &labelsAndKeys) const;

    QVariantMap m_branchInfo;
};

} // namespace corvanta
