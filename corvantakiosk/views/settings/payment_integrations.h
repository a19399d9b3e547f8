#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace corvanta {

// The payment integrations page's fixed list: four integrations, each "Not Configured". It
// reads nothing from the store record.
class PaymentIntegrationsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
public:
    enum Role { NameRole = Qt::UserRole + 1, DescriptionRole, IconNameRole, StatusRole };

    struct Integration
    {
        QString name;
        QString description;
        QString iconName;
        QString status;
    };

    explicit PaymentIntegrationsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Integration> &integrations() const { return m_integrations; }

private:
    QList<Integration> m_integrations;
};

} // namespace corvanta
