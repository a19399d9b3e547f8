#pragma once

#include "thermal_printing/platform/spooler/spooler_api.h"

#include <QByteArray>
#include <QHash>

namespace spooler {

// The spooler's calls answered by the machine's CUPS queues: a printer is a queue, its port
// the queue's device address, its driver the queue's make and model; a job is sent raw.
class CupsSpoolerBackend : public SpoolerBackend
{
public:
    bool printers(QList<InstalledPrinter> &out) override;
    bool open(const QString &printerName, PrinterHandle *handle) override;
    std::uint32_t startDoc(
        PrinterHandle handle, const QString &docName, const QString &datatype) override;
    bool startPage(PrinterHandle handle) override;
    bool write(PrinterHandle handle, const char *bytes, std::uint32_t size,
        std::uint32_t *written) override;
    bool endPage(PrinterHandle handle) override;
    bool endDoc(PrinterHandle handle) override;
    bool close(PrinterHandle handle) override;

private:
    struct Open
    {
        QByteArray queue;
        QByteArray docName;
        int job = 0;
        bool documentStarted = false;
    };
    Open *find(PrinterHandle handle);

    QHash<quintptr, Open> m_open;
    quintptr m_next = 1;
};

} // namespace spooler
