#include "corvantakiosk/main/app_main.h"
#include "platform/engine/engine.h"

// The application module's one entry, called by the engine once it has loaded the module.
// Start-up runs on the engine's event loop; the entry returns at once.
extern "C" Q_DECL_EXPORT int kiosk_app_entry(platform::Engine *engine)
{
    corvanta::AppMain::Options options;
    options.engine = engine;
    corvanta::AppMain::main(std::move(options));
    return 0;
}
