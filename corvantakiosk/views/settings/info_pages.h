#pragma once

#include "corvantakiosk/view_models/info_rows.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace corvanta {

class BranchInfoController;
class DeviceInfoController;

// The rows of one section card of a staff information page: a label and its value.
class InfoRowsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("an information page's state holds its sections")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { LabelRole = Qt::UserRole + 1, ValueRole };

    explicit InfoRowsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const InfoRows &rows() const { return m_rows; }
    void setRows(InfoRows rows);

signals:
    void countChanged();

private:
    friend class ListRows;
    InfoRows m_rows;
};

// The branch information page's state: the registered controller's two sections.
class BranchInformationPage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(corvanta::InfoRowsModel *restaurantRows READ restaurantRows CONSTANT)
    Q_PROPERTY(corvanta::InfoRowsModel *licenceRows READ licenceRows CONSTANT)
public:
    // Registers a branch information controller when none is (its load starts then).
    explicit BranchInformationPage(QObject *parent = nullptr);

    InfoRowsModel *restaurantRows() { return &m_restaurant; }
    InfoRowsModel *licenceRows() { return &m_licences; }

private:
    void refresh();

    QPointer<BranchInfoController> m_controller;
    InfoRowsModel m_restaurant;
    InfoRowsModel m_licences;
};

// The device information page's state: the registered controller's sections and which of them
// show.
class DeviceInformationPage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(corvanta::InfoRowsModel *deviceRows READ deviceRows CONSTANT)
    Q_PROPERTY(corvanta::InfoRowsModel *organizationRows READ organizationRows CONSTANT)
    Q_PROPERTY(corvanta::InfoRowsModel *branchDetailRows READ branchDetailRows CONSTANT)
    Q_PROPERTY(bool showsOrganization READ showsOrganization NOTIFY sectionsChanged)
    Q_PROPERTY(bool showsBranchDetails READ showsBranchDetails NOTIFY sectionsChanged)
public:
    // Registers a device information controller when none is (its load starts then).
    explicit DeviceInformationPage(QObject *parent = nullptr);

    InfoRowsModel *deviceRows() { return &m_device; }
    InfoRowsModel *organizationRows() { return &m_organization; }
    InfoRowsModel *branchDetailRows() { return &m_branchDetails; }
    bool showsOrganization() const { return m_showsOrganization; }
    bool showsBranchDetails() const { return m_showsBranchDetails; }

signals:
    void sectionsChanged();

private:
    void refresh();

    QPointer<DeviceInfoController> m_controller;
    InfoRowsModel m_device;
    InfoRowsModel m_organization;
    InfoRowsModel m_branchDetails;
    bool m_showsOrganization = false;
    bool m_showsBranchDetails = false;
};

} // namespace corvanta
