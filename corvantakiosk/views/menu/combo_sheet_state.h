#pragma once

#include "corvantakiosk/models/product.h"
#include "corvantakiosk/views/menu/sheet_row_model.h"

#include "core_package/json/json_value.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace corvanta {

// The state of one open combo picker: the options chosen in each combo group, the rows the
// sheet draws, whether every group is complete, the price with the picks' extras and the list
// handed back on confirmation.
class ComboSheetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the opener with its product")
    Q_PROPERTY(QString productName READ productName CONSTANT)
    Q_PROPERTY(bool allValid READ allValid NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(QAbstractListModel *rows READ rowModel CONSTANT)
public:
    using Json = core::json::Json;

    // `basePrice` is the product's price for the chosen order type.
    ComboSheetState(Product product, double basePrice, QString currency = QStringLiteral("₹"),
        QObject *parent = nullptr);

    QString productName() const { return m_product.name; }
    SheetRowModel *rows() { return &m_rows; }
    QAbstractListModel *rowModel() { return &m_rows; }
    bool allValid() const;
    bool _groupValid(int group) const;
    QString buttonText() const;
    // The product's price for the order type plus each pick's extra price times its quantity.
    double unitPrice() const;

    static qint64 _minSelect(const Json &group);
    static qint64 _maxSelect(const Json &group);
    static double _toDouble(const Json &value, double fallback);
    static Json _options(const Json &group);

    // A tap on an option row.
    Q_INVOKABLE void tap(int row);
    void _toggle(int group, int option);
    // The confirm button: the chosen groups, handed to `confirmed`.
    Q_INVOKABLE void confirm();
    Json result() const;

signals:
    void changed();
    void confirmed();
    // The picker is done: the page closes.
    void finished();

private:
    void rebuild();

    Product m_product;
    double m_basePrice = 0;
    QString m_currency;
    Json m_groups = Json::array();
    std::vector<QList<int>> m_selected;
    SheetRowModel m_rows;
    std::vector<std::pair<int, int>> m_taps; // group and option of each row; -1 for none
};

} // namespace corvanta
