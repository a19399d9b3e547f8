#pragma once

class QThreadPool;

namespace platform {

// The threads the kiosk's own work runs on: reading replies, making and encoding the menu's
// rows, opening boxes ahead, checking box files. It is not Qt's global pool on purpose: the
// raster painter splits a large draw (a picture, a full-window fill) into parts on the global
// pool and waits for them, and a frame must not queue behind a page of the menu being read.
// Its work is waited for as the application object ends, as Qt does for its global pool.
QThreadPool &workPool();

} // namespace platform
