/*
 * Installed printers are listed and raw bytes are sent to one of them, both through the spooler
 * layer. Listing asks for the size, fetches the records, drops virtual printers and marks likely
 * receipt printers by driver and port. Printing goes through open, document, page, write and then
 * the matching ends in reverse order. Standard exceptions are logged and become a partial list or
 * false.
 */
#include "thermal_printing/platform/windows/windows_printer_helper.h"

#include "thermal_printing/platform/spooler/spooler_api.h"

#include <QDebug>

#include <exception>
#include <vector>

namespace thermal_printing {

namespace {

// Entries must be lower case, because containsAny lowers only the text it searches. They match
// anywhere in it, so "pdf" alone already catches "Adobe PDF", and "fax" catches "Telefax".
const QStringList kVirtualNameWords
    = {QStringLiteral("onenote"), QStringLiteral("microsoft print to pdf"),
        QStringLiteral("microsoft xps"), QStringLiteral("pdf"), QStringLiteral("xps"),
        QStringLiteral("fax"), QStringLiteral("send to onenote"), QStringLiteral("snagit"),
        QStringLiteral("adobe pdf"), QStringLiteral("foxit"), QStringLiteral("cute"),
        QStringLiteral("nitro"), QStringLiteral("print to file")};
const QStringList kVirtualPortWords = {QStringLiteral("portprompt:"), QStringLiteral("nul:"),
    QStringLiteral("file:"), QStringLiteral("microsoft shared fax")};
// Compared with the driver name only. A driver called "EPSON TM-T20" matches on "epson".
const QStringList kThermalDriverWords = {QStringLiteral("epson"), QStringLiteral("tm-"),
    QStringLiteral("star"), QStringLiteral("tsp"), QStringLiteral("thermal"),
    QStringLiteral("receipt"), QStringLiteral("pos"), QStringLiteral("esc/pos"),
    QStringLiteral("escpos"), QStringLiteral("tmu"), QStringLiteral("tmt")};

// An empty text matches nothing, since none of the lists holds an empty word.
bool containsAny(const QString &text, const QStringList &words)
{
    const QString lower = text.toLower();
    for (const QString &word : words) {
        if (lower.contains(word))
            return true;
    }
    return false;
}

std::u16string wide(const QString &text)
{
    // Both types count UTF-16 units, so the size carries over unchanged and no conversion is
    // needed.
    return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()), text.size());
}

} // namespace

QString WindowsPrinterInfo::toString() const
{
    // One arg call with all the texts fills the places in a single pass, so a "%2" inside a
    // printer's name is not replaced in turn.
    return QStringLiteral("WindowsPrinterInfo(name: %1, port: %2, driver: %3, thermal: %4)")
        .arg(name, port, driver, thermal ? QStringLiteral("true") : QStringLiteral("false"));
}

bool WindowsPrinterHelper::_isVirtualPrinter(
    const QString &printerName, const QString &portName, const QString &driverName)
{
    // One hit is enough. The driver is held against the name words too, so a PDF printer that was
    // renamed "Office" is still found by its driver.
    return containsAny(printerName, kVirtualNameWords) || containsAny(portName, kVirtualPortWords)
        || containsAny(driverName, kVirtualNameWords);
}

bool WindowsPrinterHelper::_isThermalPrinter(const QString &driverName, const QString &portName)
{
    // The driver name decides first; the port counts only when the driver says nothing. "Generic /
    // Text Only" on "USB001" is marked as thermal, on "LPT1:" it is not.
    if (containsAny(driverName, kThermalDriverWords))
        return true;
    // "usb" may stand anywhere in the port, but "com" only at the start: "COM3:" matches, while a
    // network port with "com" inside a host name does not.
    const QString port = portName.toLower();
    return port.contains(QLatin1String("usb")) || port.startsWith(QLatin1String("esdprt"))
        || port.startsWith(QLatin1String("com"));
}

QList<WindowsPrinterInfo> WindowsPrinterHelper::getInstalledPrinters()
{
    QList<WindowsPrinterInfo> printers;
    try {
        std::uint32_t needed = 0;
        std::uint32_t returned = 0;
        // Asks only for the size. The answer is ignored because a call without a buffer is refused
        // whenever there is something to list.
        spooler::EnumPrintersW(spooler::kEnumLocal, nullptr, 2, nullptr, 0, &needed, &returned);
        if (needed == 0) {
            qInfo() << "WindowsPrinterHelper: No printers found or error occurred";
            return printers;
        }
        // The records' text pointers lead into this buffer, so it has to outlive the loop; the
        // QStrings made there are copies.
        std::vector<unsigned char> buffer(needed);
        if (!spooler::EnumPrintersW(
                spooler::kEnumLocal, nullptr, 2, buffer.data(), needed, &needed, &returned)) {
            qInfo() << "WindowsPrinterHelper: EnumPrinters failed";
            return printers;
        }
        const auto *records = reinterpret_cast<const spooler::PrinterInfo2 *>(buffer.data());
        for (std::uint32_t i = 0; i < returned; ++i) {
            const spooler::PrinterInfo2 &record = records[i];
            // The throw ends the loop and lands in the handler below, so printers collected before
            // the bad record are still returned.
            if (!record.pPrinterName || !record.pPortName || !record.pDriverName)
                throw std::runtime_error("printer record without name, port or driver");
            const QString name = QString::fromUtf16(record.pPrinterName);
            const QString port = QString::fromUtf16(record.pPortName);
            const QString driver = QString::fromUtf16(record.pDriverName);
            qInfo().noquote() << "WindowsPrinterHelper: Printer:" << name << "Port:" << port
                              << "Driver:" << driver;
            if (_isVirtualPrinter(name, port, driver)) {
                qInfo() << "  Skipping virtual printer";
                continue;
            }
            printers.append({name, port, driver, _isThermalPrinter(driver, port)});
        }
    } catch (const std::exception &error) {
        qWarning() << "WindowsPrinterHelper: Error enumerating printers:" << error.what();
    }
    return printers;
}

bool WindowsPrinterHelper::testPrinterAccess(const QString &printerName)
{
    try {
        const std::u16string name = wide(printerName);
        spooler::PrinterHandle handle = nullptr;
        // Opening is the whole test and nothing is printed. True says that the spooler accepts the
        // name, not that the device is switched on or has paper.
        if (!spooler::OpenPrinterW(name.c_str(), &handle, nullptr))
            return false;
        spooler::ClosePrinter(handle);
        return true;
    } catch (const std::exception &error) {
        qWarning() << "WindowsPrinterHelper: Error testing printer access:" << error.what();
        return false;
    }
}

QCoro::Task<bool> WindowsPrinterHelper::printRawBytes(QString printerName, QByteArray bytes)
{
    // The spooler's calls block; one job's calls run back to back without an await between.
    spooler::PrinterHandle handle = nullptr;
    // The handle is declared outside the try so that the handler can still close it.
    try {
        const std::u16string name = wide(printerName);
        if (!spooler::OpenPrinterW(name.c_str(), &handle, nullptr)) {
            qInfo().noquote() << "WindowsPrinterHelper: Failed to open printer:" << printerName;
            co_return false;
        }
        spooler::DocInfo1 doc;
        // "RAW" has the printer's own commands passed on as they are, and the CUPS backend refuses
        // other data types.
        doc.pDocName = kJobName;
        doc.pOutputFile = nullptr;
        doc.pDatatype = u"RAW";
        bool result = false;
        // The answer is a job number, and 0 is a refusal. No document is open then, so only the
        // printer has to be closed.
        if (spooler::StartDocPrinterW(handle, 1, &doc) == 0) {
            qInfo() << "WindowsPrinterHelper: Failed to start document";
        } else if (!spooler::StartPagePrinter(handle)) {
            qInfo() << "WindowsPrinterHelper: Failed to start page";
            // The document did start, so it has to be ended before the close. With the CUPS
            // backend this cancels the job, as nothing was written.
            spooler::EndDocPrinter(handle);
        } else {
            // Empty input works too: the pointer may be null with length 0, which the spooler
            // layer accepts, and 0 written equals 0 asked.
            const std::vector<char> native(bytes.cbegin(), bytes.cend());
            const auto length = static_cast<std::uint32_t>(native.size());
            std::uint32_t written = 0;
            if (spooler::WritePrinter(handle, native.data(), length, &written)) {
                qInfo() << "WindowsPrinterHelper: Successfully wrote" << written << "bytes";
                // A job the spooler took only part of would print a cut-off receipt.
                result = written == length;
                if (!result)
                    qInfo() << "WindowsPrinterHelper: Short write of" << written << "of" << length
                            << "bytes";
            } else {
                qInfo() << "WindowsPrinterHelper: Failed to write data";
            }
            // Page and document are ended after a failed write as well, because both were started;
            // `result` has been settled by then.
            spooler::EndPagePrinter(handle);
            qInfo() << "WindowsPrinterHelper: Page ended";
            spooler::EndDocPrinter(handle);
            qInfo() << "WindowsPrinterHelper: Document ended";
        }
        spooler::ClosePrinter(handle);
        qInfo() << "WindowsPrinterHelper: Printer closed";
        co_return result;
    } catch (const std::exception &error) {
        qWarning() << "WindowsPrinterHelper: Error printing:" << error.what();
        // Null here means that the exception came before a printer was opened.
        if (handle)
            spooler::ClosePrinter(handle);
        co_return false;
    }
}

} // namespace thermal_printing
