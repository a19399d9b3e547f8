/*
 * Asks the service registry for the printer provider while being constructed, and discards the
 * result.
 */
#include "corvantakiosk/services/printer_service.h"

#include "corvantakiosk/providers/printer_provider.h"
#include "platform/registry/service_registry.h"

namespace corvanta {

PrinterService::PrinterService(QObject *parent)
    : QObject(parent)
{
    platform::ServiceRegistry::instance().find<PrinterProvider>();
}

} // namespace corvanta
