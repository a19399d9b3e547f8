#include "corvantakiosk/utils/qml_module.h"

void qml_register_types_Corvanta();

namespace corvanta {

void linkQmlModule()
{
    // Referencing the generated registration pulls its object file, whose static
    // registration announces the module, into every program that links the shell.
    static void (*volatile keep)() = &qml_register_types_Corvanta;
    (void)keep;
}

} // namespace corvanta
