#pragma once

#include "thermal_printing/models/paper_size.h"
#include "thermal_printing/models/thermal_printer.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>

namespace platform {
class Box;
class BoxStore;
class Preferences;
} // namespace platform

namespace thermal_printing {

// The configured printers across restarts, kept in the "ctp_printers" box of the data folder,
// and the printing package's own preferences. Every storage object of the process shares the
// one open box of the process's box store.
class PrinterStorage
{
public:
    static constexpr const char *kBoxName = "ctp_printers";
    static constexpr const char *kPaperSizeKey = "ctp_paper_size";
    static constexpr const char *kEnableKotKey = "ctp_enable_kot";
    static constexpr const char *kKotWithQrKey = "ctp_kot_with_qr";

    // Prepares the data folder (legacy box, stale lock), opens the box and returns a storage
    // over it. Raises when the folder cannot be made or the box cannot be opened even empty.
    // A box that another live process holds stays closed: the storage then reads no printers
    // and its writes raise.
    static QCoro::Task<std::shared_ptr<PrinterStorage>> create();

    // The folder of the box: the application-support folder followed by "/corvanta".
    static QString dataFolder();
    // A lock file older than this belongs to a run that ended without closing the box.
    static constexpr int kStaleLockSeconds = 600;

    PrinterStorage(platform::BoxStore &boxes, platform::Preferences &preferences);
    ~PrinterStorage();

    // The saved printers in ascending id order. A record that cannot be read is left out (and
    // left in the box), so one damaged record never hides the others.
    QList<ThermalPrinter> getConnectedPrinters() const;
    // Replaces the saved printers with `printers` in one transaction; a later printer with an
    // id already seen wins. Records that cannot be read stay untouched unless a printer of
    // the list takes their id.
    QCoro::Task<> saveConnectedPrinters(QList<ThermalPrinter> printers);
    QCoro::Task<> addConnectedPrinter(ThermalPrinter printer);
    QCoro::Task<> removeConnectedPrinter(QString id);

    QCoro::Task<> setPaperSize(PaperSize paperSize);
    PaperSize getPaperSize() const;
    bool getEnableKot() const;
    bool getKotWithQr() const;

private:
    platform::Box &box() const;

    platform::BoxStore &m_boxes;
    platform::Preferences &m_preferences;
};

} // namespace thermal_printing
