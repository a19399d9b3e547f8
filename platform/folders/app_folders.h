#pragma once

#include <QString>

namespace platform {

// Application folders. They follow the platform's standard locations for the organisation
// and application names set by the engine, so tests move them with XDG_DATA_HOME,
// XDG_DOCUMENTS_DIR / HOME and TMPDIR. Each call creates the folder when it is missing and
// throws std::runtime_error when it cannot.
namespace AppFolders {
QString applicationSupport();
QString documents();
QString temporary();
} // namespace AppFolders

} // namespace platform
