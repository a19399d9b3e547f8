#pragma once

#include "corvantakiosk/views/cart/row_model.h"

#include "core_package/models/cart_offer.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace corvanta {

class OffersController;

// The offers panel, its cards, the coupon entry, the applied offers and the recommendations,
// as rows worked out from the registered offers controller. It holds no offer state: it reads
// the controller at every change and starts the controller's operations without waiting; their
// outcome and notices are the controller's.
//
// Card rows (applied, best, available) carry the card's texts, colours and icons; the available
// rows also hold the type sub-headings (kind "heading") when the offers fall into two or more
// types.
class OffersPanelController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString appliedHeading READ appliedHeading NOTIFY changed)
    Q_PROPERTY(corvanta::RowModel *applied READ applied CONSTANT)
    Q_PROPERTY(corvanta::RowModel *best READ best CONSTANT)
    Q_PROPERTY(corvanta::RowModel *available READ available CONSTANT)
    Q_PROPERTY(corvanta::RowModel *recommendations READ recommendations CONSTANT)
    Q_PROPERTY(corvanta::RowModel *typeSummary READ typeSummary CONSTANT)
public:
    explicit OffersPanelController(QObject *parent = nullptr);

    // "loading", "error", "empty" or "sections".
    QString state() const;
    QString statusText() const;
    QString errorMessage() const;
    bool loading() const;
    QString appliedHeading() const;
    RowModel *applied() { return &m_applied; }
    RowModel *best() { return &m_best; }
    RowModel *available() { return &m_available; }
    RowModel *recommendations() { return &m_recommendations; }
    RowModel *typeSummary() { return &m_typeSummary; }

    // The card's actions, by offer id: apply the best or an available offer, remove an applied
    // one.
    Q_INVOKABLE void applyBest();
    Q_INVOKABLE void applyAvailable(qint64 offerId);
    Q_INVOKABLE void removeApplied(qint64 offerId);
    // "Try Again": a new analysis.
    Q_INVOKABLE void retry();
    // Validates the trimmed code; false (nothing sent) for a code of blanks, and the field keeps
    // its text. The field is emptied at once otherwise.
    Q_INVOKABLE bool applyCoupon(const QString &text);

    // The role names of a card row.
    static QList<QByteArray> cardRoles();
    // A card row of an offer in a form ("plain", "best", "applied").
    static QVariantList cardRow(const CartOffer &offer, const QString &form);

signals:
    void changed();

private:
    void rebuild();

    QPointer<OffersController> m_offers;
    RowModel m_applied;
    RowModel m_best;
    RowModel m_available;
    RowModel m_recommendations;
    RowModel m_typeSummary;
};

} // namespace corvanta
