#pragma once

#include "corvantakiosk/services/api_response.h"

#include "core_package/json/json_value.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace corvanta {

// The one check of a product's stock before it goes into the cart, for the menu card, the
// customisation sheet and the weight panel alike. Checks of one product run one at a time: a
// check asked for while another of the same product is in flight waits for it, and then counts
// the quantity the cart holds by then (the first check's add included), so quick repeated taps
// cannot put more in the cart than the server allows.
class ItemStockChecks : public QObject
{
    Q_OBJECT
public:
    using Json = core::json::Json;

    static ItemStockChecks &instance();

    struct Request
    {
        QString productId; // as the menu gives it; checked only when it reads as a whole number
        qint64 extra = 1; // how many more would go in
        std::optional<qint64> variationId;
        // The product's quantity in the cart, read when the check starts.
        std::function<int()> inCart;
        // Puts the product in the cart when the server allows it, before a waiting check starts.
        std::function<void()> add;
    };
    struct Outcome
    {
        bool added = false;
        // When not added: what the stock dialog shows (the server's data, or a failed check's).
        Json data;
        // The cart's quantity the check counted.
        int inCart = 0;
    };
    QCoro::Task<Outcome> check(Request request);

    // Whether a check of the product is in flight or waiting.
    bool isChecking(const QString &productId) const;

    // What a check's reply says: whether the item may go in, and the data the stock dialog shows
    // otherwise (the server's, or that of a failed check when the reply holds no map).
    struct Answer
    {
        bool canAdd = false;
        Json data;
    };
    static Answer readReply(const ApiResponse &reply);
    // The data of a check that could not be made.
    static Json failedCheck(const QString &reason);

signals:
    // A check of the product started or ended.
    void checkingChanged(const QString &productId);

private:
    void setChecking(const QString &productId, bool checking);

    QSet<QString> m_inFlight;
    QHash<QString, int> m_asked; // checks asked per product, waiting ones included
};

} // namespace corvanta
