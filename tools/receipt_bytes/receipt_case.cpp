/*
 * Takes a receipt case from JSON to ESC/POS bytes. ReceiptCase::fromJson gathers the inputs and
 * reads the JSON files they name, while pictures and the logo are loaded later, during rendering.
 * The renderCase coroutine then picks one source: the test page, a ready element list, or a
 * template that parseCase first turns into elements. The generator makes the bytes in each case. A
 * case with its own time replaces the process clock while it renders, so such cases must not
 * overlap. Callers outside a coroutine use renderCaseNow, which waits for the result and raises
 * errors again.
 */
#include "receipt_case.h"

#include "platform/clock/clock.h"
#include "thermal_printing/receipt/escpos_receipt_generator.h"
#include "thermal_printing/receipt/logo_cache_manager.h"
#include "thermal_printing/receipt/receipt_images.h"
#include "thermal_printing/receipt/receipt_template_parser.h"
#include "thermal_printing/receipt/receipt_templates.h"
#include "thermal_printing/utils/kot_notes.h"

#include <QFile>
#include <QImage>

#include <qcoro/qcorotask.h>

namespace receipt_bytes {

using thermal_printing::PaperSize;
using thermal_printing::PrintElement;
using thermal_printing::PrintElementList;

namespace {

QString str(const Json &value)
{
    // Throws a JSON type error when the value is not text; fromJson turns that into a CaseError.
    return QString::fromStdString(value.get<std::string>());
}

// Gives a picture for {"qr": ...} or {"png": ...}, with "qr" tried first, and nullopt for other
// values. A picture that is described but cannot be made is an error, so it is not mistaken for an
// absent one. The key serves the messages.
std::optional<QImage> pictureFromJson(const Json &value, const QDir &base, const char *key)
{
    if (value.is_object() && value.contains("qr")) {
        auto picture = thermal_printing::receipt_images::drawQrCode(str(value.at("qr")));
        if (!picture)
            throw CaseError(std::string(key) + ": the QR code cannot be drawn");
        return picture;
    }
    if (value.is_object() && value.contains("png")) {
        const QString path = base.filePath(str(value.at("png")));
        QImage picture(path);
        if (picture.isNull())
            throw CaseError(std::string(key) + ": cannot read picture " + path.toStdString());
        return picture;
    }
    return std::nullopt;
}

// Reads "<key>" inline or "<key>_file" from a file beside the case.
std::optional<Json> inlineOrFile(const Json &json, const std::string &key, const QDir &base)
{
    // The inline value wins over the file, and a key holding null still counts as present: the
    // result is then a JSON null, not nullopt.
    if (json.contains(key))
        return json.at(key);
    if (json.contains(key + "_file"))
        return readJsonFile(base.filePath(str(json.at(key + "_file"))));
    return std::nullopt;
}

// Sets the process clock for as long as the case runs.
class ClockOverride
{
public:
    // Installs a clock just when a time is given; otherwise the process clock is left as it is.
    explicit ClockOverride(const std::optional<QDateTime> &now)
    {
        if (now) {
            m_clock.setNow(*now);
            platform::Clock::install(&m_clock);
            m_installed = true;
        }
    }
    ~ClockOverride()
    {
        // The installed pointer refers to a member of this object, so it must be withdrawn before
        // the object goes. The flag keeps a case without a time from removing a clock set
        // elsewhere.
        if (m_installed)
            platform::Clock::install(nullptr);
    }

private:
    platform::ManualClock m_clock;
    bool m_installed = false;
};

} // namespace

Json readJsonFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CaseError("cannot read " + path.toStdString());
    try {
        return Json::parse(file.readAll().toStdString());
    } catch (const Json::exception &error) {
        // The parser's message does not know the file, so the path is put in front.
        throw CaseError(path.toStdString() + ": " + error.what());
    }
}

// Keeps the order of the list and copies each entry into an element, then replaces picture
// descriptions with decoded images. Entries that are not maps are passed on unchanged.
PrintElementList elementsFromJson(const Json &list, const QDir &base)
{
    if (!list.is_array())
        throw CaseError("a print-element list must be a JSON list");
    PrintElementList elements;
    for (const Json &entry : list) {
        PrintElement element(entry);
        if (entry.is_object()) {
            for (const char *key : {PrintElement::kQrCodeImage, PrintElement::kLogoImage}) {
                if (!entry.contains(key))
                    continue;
                auto picture = pictureFromJson(entry.at(key), base, key);
                if (!picture)
                    continue; // null, or a value of the wrong kind for the generator to refuse
                // The description leaves the JSON fields once the image is held in its own member,
                // so the element does not carry both.
                element.fields.erase(key);
                (key == std::string(PrintElement::kQrCodeImage) ? element.qrCodeImage
                                                                : element.logoImage)
                    = picture;
            }
        }
        elements.push_back(std::move(element));
    }
    return elements;
}

ReceiptCase ReceiptCase::fromFile(const QString &path)
{
    return fromJson(readJsonFile(path), QFileInfo(path).absoluteDir());
}

// Fills the case without rendering anything. Keys with the wrong type raise JSON errors that
// become a CaseError below, while a CaseError from readJsonFile passes through with its own
// message.
ReceiptCase ReceiptCase::fromJson(const Json &json, const QDir &base)
{
    if (!json.is_object())
        throw CaseError("a case must be a JSON map");
    ReceiptCase c;
    c.base = base;
    try {
        if (json.contains("description"))
            c.description = str(json.at("description"));
        // Accepts "58" as well as 58: the number is turned into text so that one function
        // interprets both.
        if (json.contains("paper"))
            c.paperSize = thermal_printing::paperSizeFromText(json.at("paper").is_string()
                    ? str(json.at("paper"))
                    : QString::number(json.at("paper").get<int>()));
        // A null here means the same as a missing key, and the choice is left to the generator.
        if (json.contains("chars_per_line") && !json.at("chars_per_line").is_null())
            c.charsPerLine = json.at("chars_per_line").get<int>();
        c.elements = inlineOrFile(json, "elements", base);
        // Text names a built-in template and another kind of value is taken as the template
        // itself. An inline "template" hides "template_file". The name is not checked until
        // templateOf runs.
        if (json.contains("template")) {
            if (json.at("template").is_string())
                c.templateName = str(json.at("template"));
            else
                c.templateList = json.at("template");
        } else if (json.contains("template_file")) {
            c.templateList = readJsonFile(base.filePath(str(json.at("template_file"))));
        }
        c.data = inlineOrFile(json, "data", base);
        c.config = inlineOrFile(json, "config", base);
        if (json.contains("logo"))
            c.logoFile = base.filePath(str(json.at("logo")));
        c.testPage = json.value("test_page", false);
        if (json.contains("now")) {
            c.now = QDateTime::fromString(str(json.at("now")), Qt::ISODate);
            // A failed conversion gives an invalid date, not an exception, so it has to be tested
            // for.
            if (!c.now->isValid())
                throw CaseError("\"now\" is not an ISO date and time");
        }
    } catch (const Json::exception &error) {
        throw CaseError(std::string("case: ") + error.what());
    }
    return c;
}

namespace {

// The template a case names: a built-in one by name, or the one it carries.
Json templateOf(const ReceiptCase &c)
{
    using thermal_printing::ReceiptTemplates;
    // Without a list the name is read unconditionally, so one of the two must be set; parseCase
    // checks this first.
    if (c.templateList)
        return *c.templateList;
    const QString name = *c.templateName;
    if (name == QLatin1String("receipt")) {
        // As the kiosk prints it: the configured receipt when there is a configuration.
        return c.config ? ReceiptTemplates::buildFromConfig(*c.config, c.paperSize)
                        : ReceiptTemplates::getTemplate(c.paperSize);
    }
    if (name == QLatin1String("configured")) {
        // Unlike "receipt", which falls back to the standard template, this name insists on a
        // configuration.
        if (!c.config)
            throw CaseError("the configured receipt needs a receipt template configuration");
        return ReceiptTemplates::buildFromConfig(*c.config, c.paperSize);
    }
    if (name == QLatin1String("kitchen_ticket") || name == QLatin1String("kot"))
        return *ReceiptTemplates::getKotTemplate(c.paperSize, c.config);
    throw CaseError(
        "unknown template \"" + name.toStdString() + "\" (receipt, configured or kitchen_ticket)");
}

// Must accept the same two names as templateOf. A template given as JSON does not count, even if
// it describes a kitchen ticket.
bool isKitchenTicket(const ReceiptCase &c)
{
    return c.templateName
        && (*c.templateName == QLatin1String("kitchen_ticket")
            || *c.templateName == QLatin1String("kot"));
}

} // namespace

// The case is taken by value so that the coroutine owns it while suspended, whatever happens to
// the caller's copy.
QCoro::Task<PrintElementList> parseCase(ReceiptCase receiptCase)
{
    if (!receiptCase.templateName && !receiptCase.templateList)
        throw CaseError("the case names no template");
    // Works on a copy, with an empty map when the case has no data.
    Json data = receiptCase.data.value_or(Json::object());
    if (isKitchenTicket(receiptCase))
        thermal_printing::KotNotes::ensure(data);

    // A cache of the case's own, so a run never reads or writes the kiosk's stored logo
    // when the case brings its logo along.
    thermal_printing::LogoCacheManager cache;
    // Stays null unless the case brings a logo, so the parser is handed the local cache just in
    // that case.
    thermal_printing::LogoCacheManager *logoCache = nullptr;
    if (receiptCase.logoFile) {
        const QImage logo(*receiptCase.logoFile);
        if (logo.isNull())
            throw CaseError("cannot read logo " + receiptCase.logoFile->toStdString());
        // Points into the data map, so it must be used before the map is moved into the parser
        // below.
        const Json *url
            = data.is_object() && data.contains("logo_url") ? &data.at("logo_url") : nullptr;
        if (!url || !url->is_string())
            throw CaseError("a case with a logo needs a \"logo_url\" text in its data");
        // Stored under the very address the data holds, so that a lookup by "logo_url" can find
        // the picture.
        cache.remember(str(*url), logo);
        logoCache = &cache;
    }
    const thermal_printing::ReceiptTemplateParser parser(templateOf(receiptCase), {}, logoCache);
    // Awaited here, not handed back as a task, so the parser and the cache it points to live until
    // parsing ends.
    co_return co_await parser.parseTemplate(std::move(data));
}

QCoro::Task<QByteArray> renderCase(ReceiptCase receiptCase)
{
    // Lives in the coroutine's frame, so the clock stays set across suspensions and is withdrawn
    // on return or on an exception.
    ClockOverride clock(receiptCase.now);
    // The first source that is set wins: a case with both "test_page": true and "elements" prints
    // the test page.
    if (receiptCase.testPage)
        co_return co_await thermal_printing::ReceiptGenerator::generateTestReceipt(
            receiptCase.charsPerLine, receiptCase.paperSize);
    if (receiptCase.elements) {
        co_return co_await thermal_printing::ReceiptGenerator::generateReceiptBytes(
            elementsFromJson(*receiptCase.elements, receiptCase.base), receiptCase.charsPerLine,
            receiptCase.paperSize);
    }
    if (receiptCase.templateName || receiptCase.templateList) {
        // Passes a copy, because the line width and paper size are still needed afterwards.
        PrintElementList elements = co_await parseCase(receiptCase);
        co_return co_await thermal_printing::ReceiptGenerator::generateReceiptBytes(
            std::move(elements), receiptCase.charsPerLine, receiptCase.paperSize);
    }
    throw CaseError("the case names no print-element list, template or test page");
}

namespace {

// Waiting on a task that raises would never return: the error is carried out by hand.
QCoro::Task<QByteArray> keepError(QCoro::Task<QByteArray> task, std::exception_ptr &error)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    co_return QByteArray();
}

} // namespace

QByteArray renderCaseNow(const ReceiptCase &receiptCase)
{
    std::exception_ptr error;
    QByteArray bytes = QCoro::waitFor(keepError(renderCase(receiptCase), error));
    // Raises the original exception with its type intact, so callers can still tell a CaseError
    // from the generator's errors.
    if (error)
        std::rethrow_exception(error);
    return bytes;
}

} // namespace receipt_bytes
