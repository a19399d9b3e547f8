#pragma once

#include "corvantakiosk/view_models/info_rows.h"
#include "platform/registry/service_registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantMap>

namespace corvanta {

// What the device information page shows: the device record this kiosk runs as, its tenant and
// branch, and the branch's contact details, as the store record in secure storage holds them.
// A registry entry that is not permanent: the page registers one when none is, and one load
// runs when it starts.
class DeviceInfoController : public QObject, public platform::Lifecycle
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap deviceInfo READ deviceInfo NOTIFY deviceInfoChanged)
public:
    // The keys of a completed load, in their order.
    static const QStringList &keys();

    explicit DeviceInfoController(QObject *parent = nullptr);

    // The registered controller; registers one (which starts its load) when none is.
    static DeviceInfoController *ensure();

    // Starts loadDeviceInfo() without waiting for it; its failure reaches the error guard.
    void onInit() override;

    QVariantMap deviceInfo() const { return m_deviceInfo; }

    // Reads the store record again from secure storage and replaces deviceInfo with its
    // values. Catches nothing: a value of the wrong kind in the record ends it with its type
    // error, and deviceInfo keeps what it held.
    QCoro::Task<> loadDeviceInfo();

    // The empty text for an absent value, else the value's text (a device id 0 reads "0").
    static QString getValueAsString(const QVariant &value);

    // The sections of the page, from deviceInfo: the device always; the organisation while a
    // tenant name is set; the branch details while a branch name is set, one row for each of
    // its values that is set.
    InfoRows deviceRows() const;
    bool showsOrganization() const;
    InfoRows organizationRows() const;
    bool showsBranchDetails() const;
    InfoRows branchDetailRows() const;

signals:
    void deviceInfoChanged();

private:
    bool isSet(const QString &key) const;
    QString text(const QString &key) const { return getValueAsString(m_deviceInfo.value(key)); }

    QVariantMap m_deviceInfo;
};

} // namespace corvanta
