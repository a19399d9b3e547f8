/*
 * Keeps the customer's number exactly as typed and trims only the copy it hands out, so the text
 * in the field is not altered.
 */
#include "corvantakiosk/view_models/contact_controller.h"

#include "corvantakiosk/utils/qml_module.h"

namespace corvanta {

ContactController *ContactController::create(QQmlEngine *, QJSEngine *)
{
    return registeredForQml<ContactController>("ContactController");
}

ContactController::ContactController(QObject *parent)
    : QObject(parent)
{ }

void ContactController::setMobileNumber(const QString &text)
{
    if (text == m_mobileNumber)
        return;
    m_mobileNumber = text;
    emit mobileNumberChanged();
}

std::optional<QString> ContactController::trimmedNumber() const
{
    const QString number = m_mobileNumber.trimmed();
    if (number.isEmpty())
        return std::nullopt;
    return number;
}

void ContactController::clear()
{
    // Goes through the setter, so watchers are told; an already empty number emits nothing.
    setMobileNumber(QString());
}

} // namespace corvanta
