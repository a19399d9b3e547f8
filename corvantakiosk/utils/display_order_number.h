#pragma once

#include <QString>

#include <optional>

namespace corvanta {

// The order number a diner reads: the back-office's display number, else the counter's local
// number in its short form, else the serial number; empty when there is none.
QString displayOrderNumber(const std::optional<QString> &local,
    const std::optional<QString> &serial, const std::optional<QString> &display);

// The short form of a counter's local number: "POS-<till>-<series>-<n>" reads "1<series><n>",
// n as at least three digits ("POS-12-K3-7" -> "1K3007"); other texts as they are.
QString _formatLocal(const QString &text);

} // namespace corvanta
