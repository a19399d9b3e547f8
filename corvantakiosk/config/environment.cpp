/*
 * Gives the text form of a build environment; development is also the answer for a value outside
 * the enumeration.
 */
#include "corvantakiosk/config/environment.h"

QString environmentText(Environment environment)
{
    switch (environment) {
    case Environment::production:
        return QStringLiteral("Environment.production");
    case Environment::qa:
        return QStringLiteral("Environment.qa");
    case Environment::development:
        break;
    }
    return QStringLiteral("Environment.development");
}
