#pragma once

#include "platform/registry/service_registry.h"

#include <QObject>
#include <QString>

namespace corvanta {

class CartController;

// The application's offers: the server's cart analysis turned into applied offers,
// recommendations and coupons.
class OffersController : public QObject, public platform::Lifecycle
{
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY offersChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY offersChanged)
    Q_PROPERTY(double totalDiscount READ totalDiscount NOTIFY offersChanged)
public:
    explicit OffersController(QObject *parent = nullptr);

    // Looks up the registered cart controller, which must be there; a missing one raises
    // RegistryError.
    void onInit() override;

    bool isLoading() const { return m_isLoading; }
    QString errorMessage() const { return m_errorMessage; }
    double totalDiscount() const { return m_totalDiscount; }

    // Drops every applied offer, recommendation and the last analysis.
    void clearAllOffers();

signals:
    void offersChanged();

private:
    CartController *m_cart = nullptr;
    bool m_isLoading = false;
    QString m_errorMessage;
    double m_totalDiscount = 0.0;
};

} // namespace corvanta
