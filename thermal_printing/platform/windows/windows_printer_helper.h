#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace thermal_printing {

// One installed printer as the spooler reports it.
struct WindowsPrinterInfo
{
    QString name;
    QString port;
    QString driver;
    bool thermal = false;

    // "WindowsPrinterInfo(name: ..., port: ..., driver: ..., thermal: true)"
    QString toString() const;
};

// The spooler calls the Windows printer transport makes: enumeration, access test, raw job.
// They block the event loop for their duration.
class WindowsPrinterHelper
{
public:
    // The local printers, virtual ones (PDF, XPS, fax, ...) left out.
    static QList<WindowsPrinterInfo> getInstalledPrinters();
    // One raw job. True only when the spooler took every byte.
    static QCoro::Task<bool> printRawBytes(QString printerName, QByteArray bytes);
    static bool testPrinterAccess(const QString &printerName);

    static bool _isThermalPrinter(const QString &driverName, const QString &portName);
    static bool _isVirtualPrinter(
        const QString &printerName, const QString &portName, const QString &driverName);

    // The job name the print queue shows.
    static constexpr const char16_t *kJobName = u"Kiosk receipt";
};

} // namespace thermal_printing
