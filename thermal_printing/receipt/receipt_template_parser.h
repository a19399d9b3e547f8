#pragma once

#include "thermal_printing/receipt/logo_cache_manager.h"
#include "thermal_printing/receipt/print_elements.h"
#include "thermal_printing/receipt/receipt_template_error.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace thermal_printing {

// How long a parse waits for the pieces that come from outside. Tests shorten them.
struct ReceiptParserDurations
{
    // One download of the logo when neither memory nor the stored file has it.
    std::chrono::milliseconds logoDownloadLimit {5000};
};

// Fills one template (a list of template elements) from one data map (the receipt or the
// kitchen-ticket data map) and gives the print-element list that the ESC/POS generator prints:
// placeholders filled, conditions applied, long texts wrapped, columns laid out, the item list,
// tax summary and aggregator charges expanded into lines, the logo and QR pictures fetched and
// drawn, and the seat block appended.
//
// The parser keeps a private deep copy of the template, so later changes to the caller's list
// (or to the shared built-in templates) never reach it; each parse works on a fresh copy of
// that copy, and the data map it is given is never changed. One parser serves any number of
// parses.
class ReceiptTemplateParser
{
public:
    using Json = nlohmann::ordered_json;

    // `templateList` is a list of maps with text keys. `logoCache` is the shared logo cache
    // unless a test hands in its own.
    explicit ReceiptTemplateParser(const Json &templateList, ReceiptParserDurations durations = {},
        LogoCacheManager *logoCache = nullptr);

    const Json &templateList() const { return m_template; }

    // Raises ReceiptTemplateError when a template element, or a data list it reads, has the
    // wrong shape. Logo and QR problems never fail a parse: the picture is left out.
    QCoro::Task<PrintElementList> parseTemplate(Json data) const;

    // --- Picture helpers -----------------------------------------------------------------

    // The logo at `url`, decoded and at most 200 pixels wide; none on any failure. No time
    // limit of its own and no use of the logo cache.
    static QCoro::Task<std::optional<QImage>> downloadLogoImage(QString url);
    // The QR code of `text` as a 250 by 250 picture; none when it cannot be drawn.
    static QCoro::Task<std::optional<QImage>> generateQRImage(QString text);

    // --- Building blocks, public for their tests ---------------------------------------------

    // True when a condition's value removes its element: missing, blank, or a number whose
    // absolute value is below 0.001. `value` null means missing.
    static bool isZeroOrEmptyCondition(const Json *value);
    // Greedy word wrap at `width`, then the stranded-last-line rule.
    static QStringList wrapTextToLines(const QString &text, int width);

    // Placeholder filling and value resolution.
    static QString replacePlaceholders(const QString &text, const Json &data);
    static bool isWalkInCustomer(const Json &data);
    struct Licenses
    {
        std::optional<QString> foodLicense;
        std::optional<QString> taxRegistration;
    };
    static Licenses extractLicenses(const Json &data);
    static QString resolveOrderType(const Json *value);
    static QString resolvePaymentStatus(const Json *value);
    static QString resolvePaymentMethod(const Json *value);

    // Item rows: the item list of a data map and an item format give the item groups.
    static Json processItems(const Json &items, const Json &itemFormat);
    static QString unitPriceText(const QString &amountText, const Json *quantity, bool weighed);
    static QString trimWholeDecimals(const QString &twoDecimalText);

    // The format the parser passes when an `items` element has no "item_format".
    static Json defaultItemFormat();

    // Widths and indents above this many characters are refused as a wrongly shaped template:
    // no paper is that wide, and padding to such widths would only exhaust memory.
    static constexpr int kMaxLayoutWidth = 1000;

private:
    // A parse owns copies of everything it needs, so the parser may go away while it waits.
    struct Job
    {
        Json elements;
        Json data;
        ReceiptParserDurations durations;
        QPointer<LogoCacheManager> logoCache;
        bool sharedLogoCache = true;
    };
    static QCoro::Task<PrintElementList> parse(Job job);
    static QCoro::Task<std::optional<QImage>> logoFor(
        QString url, ReceiptParserDurations durations, QPointer<LogoCacheManager> logoCache);

    Json m_template;
    ReceiptParserDurations m_durations;
    QPointer<LogoCacheManager> m_logoCache;
    bool m_sharedLogoCache = true;
};

} // namespace thermal_printing
