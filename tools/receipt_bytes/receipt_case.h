#pragma once

#include "thermal_printing/models/paper_size.h"
#include "thermal_printing/receipt/print_elements.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

namespace receipt_bytes {

using Json = nlohmann::ordered_json;

// A case file, a command line or a JSON input that cannot be used.
class CaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What to print and how: either a print-element list, a template (built-in by name, or a
// template file) filled from a data map, or the test page.
struct ReceiptCase
{
    QString description;
    thermal_printing::PaperSize paperSize = thermal_printing::PaperSize::mm80;
    std::optional<int> charsPerLine;

    std::optional<Json> elements; // a print-element list (JSON form, see elementsFromJson)
    std::optional<QString> templateName; // "receipt", "kitchen_ticket", "configured"
    std::optional<Json> templateList; // a template given as JSON
    std::optional<Json> data; // the data map
    std::optional<Json> config; // a receipt template configuration
    std::optional<QString> logoFile; // a PNG the logo cache holds for the data's "logo_url"
    bool testPage = false;
    std::optional<QDateTime> now; // the clock of the test page

    QDir base; // folder that relative file names are read from

    // Reads a case file: {"description", "paper", "chars_per_line", "elements" |
    // "elements_file", "template" | "template_file", "data" | "data_file", "config" |
    // "config_file", "logo", "test_page", "now"}.
    static ReceiptCase fromFile(const QString &path);
    static ReceiptCase fromJson(const Json &json, const QDir &base);
};

// The JSON form of a print-element list: the elements as maps; a picture key
// ("qr_code_image", "logo_image") holds null, {"qr": text} (drawn as a QR code) or
// {"png": file} (read relative to `base`).
thermal_printing::PrintElementList elementsFromJson(const Json &list, const QDir &base);

Json readJsonFile(const QString &path);

// The print-element list the template parser makes of a case's template and data map. A
// kitchen ticket's data goes through KotNotes first, as the kiosk does.
QCoro::Task<thermal_printing::PrintElementList> parseCase(ReceiptCase receiptCase);

// The ESC/POS bytes of a case. Throws CaseError for a case that cannot be run; the
// generator's and the parser's own errors go through unchanged.
QCoro::Task<QByteArray> renderCase(ReceiptCase receiptCase);

// The same, run to completion on the current thread's event loop.
QByteArray renderCaseNow(const ReceiptCase &receiptCase);

} // namespace receipt_bytes
