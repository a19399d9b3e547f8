#pragma once

#include "thermal_printing/platform/spooler/spooler_api.h"

#include <QByteArray>
#include <QSet>
#include <QStringList>

namespace kiosktest {

// A stand-in of the spooler layer that records every call ("OpenPrinterW Kitchen",
// "WritePrinter 12", ...), knows the printers it is given, refuses the steps it is told to,
// and can take fewer bytes than offered. Installs itself while it lives.
class RecordingSpooler : public spooler::SpoolerBackend
{
public:
    RecordingSpooler();
    ~RecordingSpooler() override;

    QList<spooler::InstalledPrinter> installed;
    QSet<QString>
        refuse; // step names: "enum", "open", "startDoc", "startPage", "write", "endPage", "endDoc"
    qint64 shortWriteBy = 0; // bytes the spooler leaves unwritten
    QStringList calls;
    QList<QByteArray> jobs; // bytes accepted, one entry per write
    QString lastDatatype;
    int openHandles = 0;

    bool printers(QList<spooler::InstalledPrinter> &out) override;
    bool open(const QString &printerName, spooler::PrinterHandle *handle) override;
    std::uint32_t startDoc(
        spooler::PrinterHandle handle, const QString &docName, const QString &datatype) override;
    bool startPage(spooler::PrinterHandle handle) override;
    bool write(spooler::PrinterHandle handle, const char *bytes, std::uint32_t size,
        std::uint32_t *written) override;
    bool endPage(spooler::PrinterHandle handle) override;
    bool endDoc(spooler::PrinterHandle handle) override;
    bool close(spooler::PrinterHandle handle) override;

private:
    int m_handle = 0;
};

} // namespace kiosktest
