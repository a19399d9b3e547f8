/*
 * Feeds label and value rows to the two staff information pages. Each page obtains its controller
 * on construction, connects to its change signal and then refreshes once by hand; after that every
 * signal copies the controller's rows into the page's section models again. The models turn that
 * into row changes and a count signal.
 */
#include "corvantakiosk/views/settings/info_pages.h"

#include "corvantakiosk/utils/list_rows.h"
#include "corvantakiosk/view_models/branch_info_controller.h"
#include "corvantakiosk/view_models/device_info_controller.h"

namespace corvanta {

InfoRowsModel::InfoRowsModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

int InfoRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant InfoRowsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const InfoRow &row = m_rows.at(index.row());
    switch (role) {
    case LabelRole:
        return row.label;
    case ValueRole:
        return row.value;
    default:
        return {};
    }
}

QHash<int, QByteArray> InfoRowsModel::roleNames() const
{
    return {{LabelRole, "label"}, {ValueRole, "value"}};
}

void InfoRowsModel::setRows(InfoRows rows)
{
    const qsizetype before = m_rows.size();
    // Rows are matched by label, so a new value under a known label counts as a change to that row
    // and not as another row.
    ListRows::replace(*this, m_rows, std::move(rows),
        [](const InfoRow &a, const InfoRow &b) { return a.label == b.label; });
    if (m_rows.size() != before)
        emit countChanged();
}

BranchInformationPage::BranchInformationPage(QObject *parent)
    : QObject(parent)
    , m_controller(BranchInfoController::ensure())
{
    connect(m_controller, &BranchInfoController::branchInfoChanged, this,
        &BranchInformationPage::refresh);
    // The signal only tells of later changes; data the controller already holds is picked up here.
    refresh();
}

void BranchInformationPage::refresh()
{
    if (!m_controller)
        return;
    m_restaurant.setRows(m_controller->restaurantRows());
    m_licences.setRows(m_controller->licenceRows());
}

DeviceInformationPage::DeviceInformationPage(QObject *parent)
    : QObject(parent)
    , m_controller(DeviceInfoController::ensure())
{
    connect(m_controller, &DeviceInfoController::deviceInfoChanged, this,
        &DeviceInformationPage::refresh);
    refresh();
}

void DeviceInformationPage::refresh()
{
    if (!m_controller)
        return;
    m_device.setRows(m_controller->deviceRows());
    m_organization.setRows(m_controller->organizationRows());
    m_branchDetails.setRows(m_controller->branchDetailRows());
    const bool organization = m_controller->showsOrganization();
    const bool branch = m_controller->showsBranchDetails();
    // Both flags are stored before the one signal they share, so a binding that reads either sees
    // the new pair. The rows are already in place when a section appears.
    if (organization != m_showsOrganization || branch != m_showsBranchDetails) {
        m_showsOrganization = organization;
        m_showsBranchDetails = branch;
        emit sectionsChanged();
    }
}

} // namespace corvanta
