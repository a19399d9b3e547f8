#include "corvantakiosk/view_models/contact_controller.h"

namespace corvanta {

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

} // namespace corvanta
