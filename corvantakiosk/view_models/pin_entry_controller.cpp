#include "corvantakiosk/view_models/pin_entry_controller.h"

namespace corvanta {

PinEntryController::PinEntryController(QObject *parent)
    : QObject(parent)
    , m_pin(kPinLength, QString())
{ }

} // namespace corvanta
