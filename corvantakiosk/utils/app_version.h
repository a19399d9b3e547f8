#pragma once

#include <QString>

namespace corvanta {

// The application's version as the build states it.
struct AppVersion
{
    QString version;
    QString buildNumber;
};

// The version and build number this build was made with.
AppVersion buildVersion();

} // namespace corvanta
