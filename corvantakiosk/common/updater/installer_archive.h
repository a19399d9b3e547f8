#pragma once

#include <QString>

#include <stdexcept>

namespace corvanta::updater {

// Raised when an update package cannot be unpacked or holds no installer.
class ExtractionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Unpacks the update package at `archivePath` into a new folder "corvanta_extracted_<ms>"
// in `temporaryFolder` (`millisSinceEpoch` names it) and gives the path of the first
// ".exe" file in it (any letter case). Entries that would land outside that folder
// (absolute or drive paths, ".." parts) end the extraction with an error before they are
// written. Raises ExtractionError; the reason is also written to the diagnostic output.
QString extractAndFindInstaller(
    const QString &archivePath, const QString &temporaryFolder, qint64 millisSinceEpoch);

} // namespace corvanta::updater
