#pragma once

// Shared pieces of the printer-management tests: a scriptable transport, printer records,
// the printer box of the test's own data folder and a log of manager events.

#include "platform/boxstore/box_store.h"
#include "platform/prefs/preferences.h"
#include "thermal_printing/core/printer_adapter.h"
#include "thermal_printing/core/printer_manager.h"
#include "thermal_printing/storage/printer_storage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QTimer>

namespace printtest {

using namespace thermal_printing;

// Application folders of the test's own, set before anything asks for a folder.
inline void useTemporaryAppFolders(const QTemporaryDir &dir)
{
    const QString data = dir.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    QDir().mkpath(dir.filePath(QStringLiteral("Documents")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    qputenv("HOME", QFile::encodeName(dir.path()));
    qputenv("XDG_DOCUMENTS_DIR", QFile::encodeName(dir.filePath(QStringLiteral("Documents"))));
}

// Closes the printer box and removes its files and the preferences, as before a first start.
inline void resetPrinterBox()
{
    auto &boxes = platform::BoxStore::instance();
    QDir().mkpath(PrinterStorage::dataFolder());
    boxes.init(PrinterStorage::dataFolder());
    boxes.deleteBoxFromDisk(QString::fromLatin1(PrinterStorage::kBoxName));
    QFile::remove(
        QDir(PrinterStorage::dataFolder()).filePath(QStringLiteral("ctp_printers.corrupted")));
    platform::Preferences::instance().clear();
}

// Closes the box as a process end would, leaving its files.
inline void closePrinterBox()
{
    platform::BoxStore::instance().closeBox(QString::fromLatin1(PrinterStorage::kBoxName));
}

inline ThermalPrinter printer(const QString &id, const QString &name = {},
    PrinterConnectionType type = PrinterConnectionType::network)
{
    ThermalPrinter p;
    p.id = id;
    p.deviceName = name.isEmpty() ? QStringLiteral("Printer ") + id : name;
    p.connectionType = type;
    p.address = id;
    return p;
}

inline QStringList ids(const QList<ThermalPrinter> &printers)
{
    QStringList out;
    for (const auto &p : printers)
        out << p.id;
    return out;
}

// A transport whose answers the test sets, recording what it was asked.
class FakePrinterAdapter : public BasePrinterAdapter
{
public:
    PrintResult connectResult = PrintResult::ok(QStringLiteral("Connected"));
    PrintResult disconnectResult = PrintResult::ok(QStringLiteral("Disconnected"));
    PrintResult printResult = PrintResult::ok(QStringLiteral("Printed"));
    bool printRaises = false;
    // Found one after another, shortly after discovery starts; then the stream ends when
    // `endStream` is set.
    QList<ThermalPrinter> toDiscover;
    bool endStream = false;

    QStringList connected;
    QStringList disconnected;
    QList<QByteArray> printed;
    QStringList printedOn;
    int stopCalls = 0;

    PrinterDiscoveryStream *discover(bool) override
    {
        QTimer::singleShot(1, &m_stream, [this] {
            for (const auto &p : toDiscover)
                m_stream.add(p);
            if (endStream)
                m_stream.close();
        });
        return &m_stream;
    }
    QCoro::Task<void> stopDiscovery() override
    {
        ++stopCalls;
        co_return;
    }
    QCoro::Task<PrintResult> connect(ThermalPrinter p) override
    {
        connected << p.id;
        co_return connectResult;
    }
    QCoro::Task<PrintResult> disconnect(ThermalPrinter p) override
    {
        disconnected << p.id;
        co_return disconnectResult;
    }
    QCoro::Task<PrintResult> print(ThermalPrinter p, QByteArray bytes) override
    {
        if (printRaises)
            throw std::runtime_error("the port went away");
        printed << bytes;
        printedOn << p.id;
        co_return printResult;
    }
    QCoro::Task<bool> isConnected(ThermalPrinter p) override { co_return connected.contains(p.id); }

private:
    PrinterDiscoveryStream m_stream;
};

// Every event of a manager, in the order heard.
class EventLog : public QObject
{
public:
    explicit EventLog(PrinterManager &manager)
    {
        QObject::connect(&manager, &PrinterManager::printerEvent, this,
            [this](const PrinterEvent &event) { events << event; });
    }
    QList<PrinterEvent> events;

    QStringList lines() const
    {
        QStringList out;
        for (const auto &e : events)
            out << printerEventTypeName(e.type) + QStringLiteral(": ") + e.message;
        return out;
    }
};

// Lets queued events reach their listeners.
inline void deliverEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace printtest
