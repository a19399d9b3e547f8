/*
 * Turns the answer of a stock check into the title, message, icon and hints of a dialog saying why
 * a product cannot be added. The answer is kept as a variant map, and caseName sorts it into one
 * of four cases that the title, message and icon all follow. The setters signal a change so that
 * whatever is bound reads the texts again. availableBeyond and show take the answer as JSON
 * instead and touch no view state.
 */
#include "corvantakiosk/views/menu/inventory_error_view.h"

#include "corvantakiosk/views/menu/sheet_values.h"
#include "platform/navigation/notices.h"

#include "core_package/json/number_parse.h"

#include <QUrl>

namespace corvanta {

namespace {

// Only a real boolean counts: the text "true" or the number 1, which toBool() alone would accept,
// gives false, and so does a missing key.
bool isTrue(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool && value.toBool();
}

QString itemWord(double quantity)
{
    // Only exactly 1 is singular; 0.5 and 2 both give "items".
    return quantity == 1 ? QStringLiteral("item") : QStringLiteral("items");
}

} // namespace

void InventoryErrorView::setData(const QVariantMap &data)
{
    m_data = data;
    emit changed();
}

void InventoryErrorView::setProductName(const QString &name)
{
    m_productName = name;
    emit changed();
}

void InventoryErrorView::setHasAction(bool has)
{
    m_hasAction = has;
    emit changed();
}

void InventoryErrorView::setActionAllowed(bool allowed)
{
    m_actionAllowed = allowed;
    emit changed();
}

double InventoryErrorView::availableQuantity() const
{
    const QVariant value = m_data.value(QStringLiteral("available_quantity"));
    // The quantity may come as text: " 3 " reads as 3, and text that does not parse as 0.
    if (value.typeId() == QMetaType::QString)
        return core::json::parseDecimal(value.toString().trimmed()).value_or(0.0);
    bool ok = false;
    const double read = value.toDouble(&ok);
    return ok && value.typeId() != QMetaType::Bool ? read : 0.0;
}

QString InventoryErrorView::quantityText() const
{
    const QVariant value = m_data.value(QStringLiteral("available_quantity"));
    // Fifteen significant digits drop a needless fraction: 3.0 shows as "3", 2.5 as "2.5".
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

QString InventoryErrorView::caseName() const
{
    // The order of the tests matters. A failed check may carry no quantity and would otherwise
    // read as out of stock.
    if (isTrue(m_data.value(QStringLiteral("check_failed"))))
        return QStringLiteral("failed");
    // Stock is there, so something else blocks the item; this holds whatever the quantity says.
    if (isTrue(m_data.value(QStringLiteral("inventory_available"))))
        return QStringLiteral("cannotAdd");
    if (availableQuantity() > 0)
        return QStringLiteral("limited");
    return QStringLiteral("outOfStock");
}

QString InventoryErrorView::title() const
{
    const QString name = caseName();
    if (name == QLatin1String("failed"))
        return tr("Could not check availability");
    if (name == QLatin1String("cannotAdd"))
        return tr("Cannot Add Item");
    if (name == QLatin1String("limited"))
        return tr("Limited Stock");
    return tr("Out of Stock");
}

QString InventoryErrorView::message() const
{
    const QString name = caseName();
    if (name == QLatin1String("failed"))
        return tr("Please try again in a moment, or ask the staff for help.");
    if (name == QLatin1String("cannotAdd")) {
        // A reason in the answer is shown as it stands; the general text fills in when it is
        // missing or null.
        const QVariant reason = m_data.value(QStringLiteral("reason"));
        return reason.isValid() && !reason.isNull() ? reason.toString()
                                                    : tr("Item cannot be added");
    }
    // A quantity of 2 for "Tea" gives "Only 2 items available for Tea". The spaces around the
    // inserted values belong to the translated pieces, so translations must keep them.
    if (name == QLatin1String("limited"))
        return tr("Only ") + quantityText() + QLatin1Char(' ') + itemWord(availableQuantity())
            + tr(" available for ") + m_productName;
    return m_productName + tr(" is currently out of stock");
}

QString InventoryErrorView::iconName() const
{
    const QString name = caseName();
    if (name == QLatin1String("failed"))
        return QStringLiteral("cloud_off");
    if (name == QLatin1String("cannotAdd"))
        return QStringLiteral("warning");
    if (name == QLatin1String("limited"))
        return QStringLiteral("inventory_2");
    return QStringLiteral("error");
}

bool InventoryErrorView::hintVisible() const
{
    // With the flag true the quantity is not what holds the item back, so no amount is suggested.
    return !isTrue(m_data.value(QStringLiteral("inventory_available"))) && availableQuantity() > 0;
}

QString InventoryErrorView::hintText() const
{
    return tr("You can add up to ") + quantityText() + QLatin1Char(' ')
        + itemWord(availableQuantity());
}

bool InventoryErrorView::addAvailableVisible() const
{
    // With an action, only where it adds something the server allows.
    return hintVisible() && (!m_hasAction || m_actionAllowed);
}

// Tells how many more units fit on top of those already in the cart, or 0 when the answer gives no
// usable limit.
double InventoryErrorView::availableBeyond(const Json &data, int inCart)
{
    const Json &flag = sheetvalues::at(data, "inventory_available");
    if (flag.is_boolean() && flag.get<bool>())
        return 0;
    const Json &failed = sheetvalues::at(data, "check_failed");
    if (failed.is_boolean() && failed.get<bool>())
        return 0;
    const double available = sheetvalues::numberAt(data, "available_quantity");
    // Less than one whole unit left counts as none: 5 available with 3 in the cart gives 2, while
    // 3.5 with 3, or 2 with 4, gives 0.
    return available - inCart >= 1 ? available - inCart : 0;
}

// A plain function that passes on the dialog's task, not a coroutine: the name and the data are
// read before it returns, so the references need not outlive the call.
QCoro::Task<QVariant> InventoryErrorView::show(
    const QString &productName, const Json &data, bool hasAction, bool actionAllowed)
{
    QVariantMap properties;
    properties.insert(QStringLiteral("data"), sheetvalues::toVariantMap(data));
    properties.insert(QStringLiteral("productName"), productName);
    properties.insert(QStringLiteral("hasAction"), hasAction);
    properties.insert(QStringLiteral("actionAllowed"), actionAllowed);
    const QUrl page(QString::fromLatin1(kPage));
    return platform::Notices::instance().showDialog(page, std::move(properties), false);
}

} // namespace corvanta
