/*
 * Turns two build-time macros, which must be string literals, into QStrings.
 */
#include "corvantakiosk/utils/app_version.h"

namespace corvanta {

AppVersion buildVersion()
{
    return {QStringLiteral(KIOSK_APP_VERSION), QStringLiteral(KIOSK_APP_BUILD_NUMBER)};
}

} // namespace corvanta
