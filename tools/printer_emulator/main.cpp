// printer-emulator --out FOLDER [--port N] [--save-printer] [--save-printers FILE]
//
// A receipt printer on 127.0.0.1:N (default 9100) that saves each job as FOLDER/job-0001.bin
// with its ESC/POS listing beside it (job-0001.txt), until it is stopped (Ctrl+C or SIGTERM).
// With --save-printer it first gives the kiosk of this user a network printer at that address,
// through the kiosk's printer storage, when the kiosk has no saved printer yet (a printer it
// saved earlier on another port is moved to this one). With --save-printers FILE it first makes
// the printer records of FILE (a JSON list) the kiosk's saved printers; a record at 127.0.0.1
// without a port gets the emulator's port.
#include "escpos_listing.h"
#include "platform/boxstore/box_store.h"
#include "support/printer_emulator.h"
#include "thermal_printing/storage/printer_storage.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <QCoro/QCoroTask>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

constexpr char kEmulatorName[] = "Printer emulator";
constexpr char kEmulatorAddress[] = "127.0.0.1";

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

// Gives the kiosk a network printer at the emulator when it has no saved printer, and moves
// the emulator's own saved printer to this port when it was saved with another one.
QCoro::Task<bool> savePrinter(quint16 port)
{
    using namespace thermal_printing;
    const std::shared_ptr<PrinterStorage> storage = co_await PrinterStorage::create();
    const QString portText = QString::number(port);
    QList<ThermalPrinter> printers = storage->getConnectedPrinters();
    if (printers.isEmpty()) {
        ThermalPrinter printer;
        printer.id = QString::fromLatin1(kEmulatorAddress);
        printer.deviceName = QString::fromLatin1(kEmulatorName);
        printer.connectionType = PrinterConnectionType::network;
        printer.address = QString::fromLatin1(kEmulatorAddress);
        printer.port = portText;
        printers.append(printer);
    } else {
        bool moved = false;
        for (ThermalPrinter &printer : printers) {
            if (printer.connectionType == PrinterConnectionType::network
                && printer.deviceName == QLatin1String(kEmulatorName)
                && printer.address == QLatin1String(kEmulatorAddress) && printer.port != portText) {
                printer.port = portText;
                moved = true;
            }
        }
        if (!moved)
            co_return false;
    }
    co_await storage->saveConnectedPrinters(printers);
    co_return true;
}

// Makes the records of the file the kiosk's saved printers.
QCoro::Task<int> savePrinters(QString file, quint16 port)
{
    using namespace thermal_printing;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + file.toStdString());
    const auto list = nlohmann::ordered_json::parse(in.readAll().toStdString());
    if (!list.is_array())
        throw std::runtime_error(file.toStdString() + " is not a list of printers");
    QList<ThermalPrinter> printers;
    for (const auto &record : list) {
        ThermalPrinter printer = ThermalPrinter::fromJson(record);
        if (printer.address == QLatin1String(kEmulatorAddress) && !printer.port)
            printer.port = QString::number(port);
        printers.append(printer);
    }
    const std::shared_ptr<PrinterStorage> storage = co_await PrinterStorage::create();
    co_await storage->saveConnectedPrinters(printers);
    co_return int(printers.size());
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A receipt printer on 127.0.0.1 that saves every job it receives."));
    parser.addHelpOption();
    const QCommandLineOption outOption(QStringLiteral("out"),
        QStringLiteral("Folder for the printouts."), QStringLiteral("folder"));
    const QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("Port on 127.0.0.1 (default 9100)."), QStringLiteral("port"),
        QStringLiteral("9100"));
    const QCommandLineOption saveOption(QStringLiteral("save-printer"),
        QStringLiteral("Save a network printer at this address for the kiosk when it has none "
                       "(or move the one saved here earlier to this port)."));
    parser.addOption(outOption);
    parser.addOption(portOption);
    const QCommandLineOption savePrintersOption(QStringLiteral("save-printers"),
        QStringLiteral("Make the printer records of this JSON file the kiosk's saved printers."),
        QStringLiteral("file"));
    parser.addOption(saveOption);
    parser.addOption(savePrintersOption);
    parser.process(app);

    bool ok = false;
    const int port = parser.value(portOption).toInt(&ok);
    if (!ok || port <= 0 || port > 65535 || !parser.isSet(outOption)) {
        std::fprintf(stderr, "printer-emulator: needs --out FOLDER and a port (1-65535)\n");
        return 2;
    }
    const QDir out(parser.value(outOption));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "printer-emulator: cannot create %s\n", qPrintable(out.path()));
        return 1;
    }

    kiosktest::PrinterEmulator printer;
    if (!printer.startOn(quint16(port))) {
        std::fprintf(
            stderr, "printer-emulator: port %d on 127.0.0.1 is in use by another program\n", port);
        return 1;
    }
    if (parser.isSet(saveOption)) {
        try {
            if (QCoro::waitFor(savePrinter(quint16(port))))
                std::printf("printer-emulator: saved as the kiosk's printer on port %d\n", port);
        } catch (const std::exception &error) {
            std::fprintf(
                stderr, "printer-emulator: could not save the printer: %s\n", error.what());
        }
        // The printers box is locked while open: the kiosk started next could not read it.
        platform::BoxStore::instance().closeAll();
    }
    if (parser.isSet(savePrintersOption)) {
        try {
            const int count
                = QCoro::waitFor(savePrinters(parser.value(savePrintersOption), quint16(port)));
            std::printf("printer-emulator: saved %d printer(s) for the kiosk\n", count);
        } catch (const std::exception &error) {
            std::fprintf(
                stderr, "printer-emulator: could not save the printers: %s\n", error.what());
            return 1;
        }
        platform::BoxStore::instance().closeAll();
    }

    // Numbering goes on after the printouts of earlier runs.
    int saved = int(out.entryList({QStringLiteral("job-*.bin")}, QDir::Files).size());
    QObject::connect(&printer, &kiosktest::PrinterEmulator::jobFinished, &app, [&](int index) {
        const QByteArray bytes = printer.jobs().value(index);
        if (bytes.isEmpty())
            return; // a connection check, not a job
        const QString stem
            = out.filePath(QStringLiteral("job-%1").arg(++saved, 4, 10, QLatin1Char('0')));
        if (!writeFile(stem + QStringLiteral(".bin"), bytes)
            || !writeFile(
                stem + QStringLiteral(".txt"), receipt_bytes::escposListing(bytes).toUtf8()))
            std::fprintf(stderr, "printer-emulator: cannot write %s\n", qPrintable(stem));
        std::printf("printer-emulator: %s.bin (%lld bytes)\n", qPrintable(stem),
            static_cast<long long>(bytes.size()));
        std::fflush(stdout);
    });

    if (::pipe(g_signalPipe) != 0)
        return 1;
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::printf("printer-emulator: listening on 127.0.0.1:%d, printouts in %s\n", port,
        qPrintable(out.path()));
    std::fflush(stdout);
    return app.exec();
}
