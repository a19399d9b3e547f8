/*
 * Keeps one code and emits codeChanged() only when it differs, so repeating the same code notifies
 * nobody.
 */
#include "corvantakiosk/view_models/barcode_controller.h"

namespace corvanta {

BarcodeController::BarcodeController(QObject *parent)
    : QObject(parent)
{ }

void BarcodeController::setCode(const QString &code)
{
    if (m_code == code)
        return;
    m_code = code;
    emit codeChanged();
}

} // namespace corvanta
