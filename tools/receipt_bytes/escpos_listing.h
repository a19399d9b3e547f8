#pragma once

#include <QByteArray>
#include <QString>

namespace receipt_bytes {

// A readable listing of an ESC/POS byte stream: one line per command with its offset, its
// bytes and what it does; printed text in quotes; raster stripes summarised with their
// width and a checksum. Reviewers read it beside the binary golden files, and tests show
// it when bytes differ.
QString escposListing(const QByteArray &bytes);

} // namespace receipt_bytes
