/*
 * Serves a list that is filled once in the constructor and not changed afterwards, so the model
 * needs no setter and no change signals. QML reads it through the role names, and data() picks the
 * matching field of the row's entry.
 */
#include "corvantakiosk/views/settings/payment_integrations.h"

namespace corvanta {

// The texts are translated here, once, so an existing model keeps the language that was active
// when it was built.
PaymentIntegrationsModel::PaymentIntegrationsModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_integrations {
          {tr("Pine Labs"), tr("Card payment terminal"), QStringLiteral("point_of_sale"),
              tr("Not Configured")},
          {tr("Razorpay"), tr("Online payment gateway"), QStringLiteral("account_balance"),
              tr("Not Configured")},
          {tr("Stripe"), tr("Digital payment platform"), QStringLiteral("account_balance_wallet"),
              tr("Not Configured")},
          {tr("Card Terminals"), tr("Physical payment devices"), QStringLiteral("credit_card"),
              tr("Not Configured")},
      }
{ }

int PaymentIntegrationsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_integrations.size());
}

QVariant PaymentIntegrationsModel::data(const QModelIndex &index, int role) const
{
    // An index outside the list yields an empty value before at() can be reached with it.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Integration &entry = m_integrations.at(index.row());
    switch (role) {
    case NameRole:
        return entry.name;
    case DescriptionRole:
        return entry.description;
    case IconNameRole:
        return entry.iconName;
    case StatusRole:
        return entry.status;
    default:
        return {};
    }
}

QHash<int, QByteArray> PaymentIntegrationsModel::roleNames() const
{
    return {{NameRole, "name"}, {DescriptionRole, "description"}, {IconNameRole, "iconName"},
        {StatusRole, "status"}};
}

} // namespace corvanta
