/*
 * Keeps printer records as JSON text in a key-value box, each under its printer's id, and a few
 * print settings in the preferences. create makes the folder, brings over an older box, clears an
 * old lock and then opens the box; the storage object only borrows the process-wide store and
 * preferences. Reading skips records that do not parse, while saving a list merges duplicates
 * first and then replaces the records inside one transaction. The write methods are coroutines
 * that never suspend midway and report failure by exception.
 */
#include "thermal_printing/storage/printer_storage.h"

#include "core_package/logging/log_categories.h"
#include "platform/boxstore/box.h"
#include "platform/boxstore/box_errors.h"
#include "platform/boxstore/box_store.h"
#include "platform/clock/clock.h"
#include "platform/folders/app_folders.h"
#include "platform/prefs/preferences.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <exception>
#include <map>

namespace thermal_printing {

namespace {

void console(const QString &line)
{
    qCDebug(core::lcPrinting).noquote() << line;
}

QString boxName()
{
    return QString::fromLatin1(PrinterStorage::kBoxName);
}

void migrateLegacyBox(const QString &folder)
{
    try {
        const QString target = platform::Box::filePath(folder, boxName());
        // A box already in the data folder is never overwritten, so printers saved since an
        // earlier migration are kept.
        if (QFileInfo::exists(target))
            return;
        const QString documents = platform::AppFolders::documents();
        const QString legacy = platform::Box::filePath(documents, boxName());
        if (!QFileInfo::exists(legacy))
            return;
        // The legacy file is copied, not moved, so it stays where it was. A failed copy ends in
        // the catch below and is only logged; create then goes on.
        if (!QFile::copy(legacy, target))
            throw std::runtime_error("could not copy " + legacy.toStdString());
        console(QStringLiteral("[PrinterStorage] Migrated printers box from legacy location: ")
            + documents);
    } catch (const std::exception &e) {
        console(QStringLiteral("[PrinterStorage] Legacy box migration skipped: ")
            + QString::fromUtf8(e.what()));
    }
}

void clearStaleLock(const QString &folder)
{
    const QString lock = platform::Box::lockPath(folder, boxName());
    const QFileInfo info(lock);
    // The lock of a box this process holds open is live, whatever its age.
    if (!info.exists() || platform::BoxStore::instance().holdsLock(lock))
        return;
    // At 12:00:00 the limit is 11:50:00: a lock last modified at 11:49:59 is removed, one modified
    // at 11:50:00 stays.
    const QDateTime limit
        = platform::Clock::current().now().addSecs(-PrinterStorage::kStaleLockSeconds);
    if (info.lastModified() < limit)
        QFile::remove(lock); // a failure leaves it to the box's own lock check
}

// Keeps a box file that cannot be opened, for whoever wants to look at it later; the files
// the database left beside it go with it.
void setAsideDamagedBox(const QString &folder)
{
    const QString file = platform::Box::filePath(folder, boxName());
    const QString aside = QDir(folder).filePath(boxName() + QStringLiteral(".corrupted"));
    const QString suffixes[] = {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};
    for (const auto &suffix : suffixes) {
        if (!QFileInfo::exists(file + suffix))
            continue;
        // QFile::rename does not overwrite, so the copy from an earlier failure must go first;
        // only the latest damaged box is kept. The "-wal" file ends up as
        // ctp_printers.corrupted-wal.
        QFile::remove(aside + suffix);
        if (!QFile::rename(file + suffix, aside + suffix))
            throw platform::BoxStoreError(
                "could not set the damaged printer box aside: " + file.toStdString());
    }
}

void openBoxSafely(platform::BoxStore &boxes, const QString &folder)
{
    if (boxes.isBoxOpen(boxName()))
        return;
    try {
        boxes.openBox(boxName(), platform::BoxValueType::text);
    } catch (const platform::BoxLockedError &e) {
        // Another live kiosk owns the box: its files are neither damaged nor ours. This run
        // goes on without saved printers; a later storage tries the box again.
        console(QStringLiteral("[PrinterStorage] Box held by another process, not opened: ")
            + QString::fromUtf8(e.what()));
        return;
    } catch (const platform::BoxStoreError &e) {
        console(QStringLiteral("[PrinterStorage] Box open failed, recreating fresh (the "
                               "damaged box is kept as %1.corrupted): ")
                    .arg(boxName())
            + QString::fromUtf8(e.what()));
        // The damaged files must be out of the way before the second open, which then starts
        // without them. If moving them or opening again fails, the exception passes on through
        // create.
        setAsideDamagedBox(folder);
        boxes.openBox(boxName(), platform::BoxValueType::text);
    }
}

} // namespace

QString PrinterStorage::dataFolder()
{
    return QDir(platform::AppFolders::applicationSupport()).filePath(QStringLiteral("corvanta"));
}

QCoro::Task<std::shared_ptr<PrinterStorage>> PrinterStorage::create()
{
    const QString folder = dataFolder();
    if (!QDir().mkpath(folder))
        throw std::runtime_error("could not create the data folder " + folder.toStdString());
    // Must come before the box is opened: once a box file exists in the folder, migrateLegacyBox
    // returns without copying anything.
    migrateLegacyBox(folder);
    clearStaleLock(folder);
    auto &boxes = platform::BoxStore::instance();
    // The store's folder is process-wide; the local store keeps its boxes in the same one.
    boxes.init(folder);
    openBoxSafely(boxes, folder);
    co_return std::make_shared<PrinterStorage>(boxes, platform::Preferences::instance());
}

PrinterStorage::PrinterStorage(platform::BoxStore &boxes, platform::Preferences &preferences)
    : m_boxes(boxes)
    , m_preferences(preferences)
{ }

platform::Box &PrinterStorage::box() const
{
    return m_boxes.box(boxName());
}

PrinterStorage::~PrinterStorage() = default;

QList<ThermalPrinter> PrinterStorage::getConnectedPrinters() const
{
    QList<ThermalPrinter> printers;
    if (!m_boxes.isBoxOpen(boxName()))
        return printers;
    auto &box = this->box();
    for (const auto &key : box.keys()) {
        try {
            const auto value = box.get(key);
            // Thrown only to reach the catch below, so a value of the wrong kind is logged and
            // skipped just like text that does not parse.
            if (!value || !value->is_string())
                throw PrinterRecordError("the stored value is not a text");
            printers.append(
                ThermalPrinter::fromJsonString(QString::fromStdString(value->get<std::string>())));
        } catch (const std::exception &e) {
            // The record stays in the box as it is; the other printers still load.
            console(QStringLiteral("[PrinterStorage] Error reading printer ")
                + platform::boxKeyText(key) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        }
    }
    return printers;
}

QCoro::Task<> PrinterStorage::saveConnectedPrinters(QList<ThermalPrinter> printers)
{
    // The map keeps the last printer given for an id, the list the order in which ids first came.
    // For ids A, B, A the order is A, B, the third entry is the one saved for A, and dropped is 3
    // - 2 = 1.
    std::map<QString, ThermalPrinter> byId;
    QList<QString> order;
    for (const auto &printer : printers) {
        if (byId.find(printer.id) == byId.end())
            order.append(printer.id);
        byId.insert_or_assign(printer.id, printer);
    }
    const auto dropped = printers.size() - qsizetype(byId.size());
    if (dropped > 0)
        console(QStringLiteral("[PrinterStorage] Removed %1 duplicate printer(s) before saving")
                    .arg(dropped));

    auto *box = &this->box();
    // Removals and writes share one transaction, so a failure between them does not leave the
    // saved list half replaced.
    box->inTransaction([&] {
        for (const auto &key : box->keys()) {
            const QString id = platform::boxKeyText(key);
            // An integer key 5 also has the text "5", but the put below writes under a text key.
            // Such a record goes on to the removal check, or the same printer could stay under
            // both keys.
            if (byId.count(id) && std::holds_alternative<QString>(key))
                continue; // rewritten below
            // Turns true only after the whole record has parsed, so a value of another kind or a
            // broken text is kept.
            bool readable = false;
            try {
                const auto value = box->get(key);
                if (value && value->is_string()) {
                    ThermalPrinter::fromJsonString(
                        QString::fromStdString(value->get<std::string>()));
                    readable = true;
                }
            } catch (const std::exception &) { }
            // A record that cannot be read is nobody's to drop: it stays for a later version
            // or a person to recover.
            if (readable)
                box->remove(key);
        }
        for (const auto &id : order)
            box->put(id, byId.at(id).toJson().dump());
    });
    // The co_return makes this a coroutine, so an exception from above reaches whoever awaits the
    // task.
    co_return;
}

QCoro::Task<> PrinterStorage::addConnectedPrinter(ThermalPrinter printer)
{
    box().put(printer.id, printer.toJson().dump());
    co_return;
}

QCoro::Task<> PrinterStorage::removeConnectedPrinter(QString id)
{
    box().remove(id);
    co_return;
}

QCoro::Task<> PrinterStorage::setPaperSize(PaperSize paperSize)
{
    if (!m_preferences.setString(QLatin1String(kPaperSizeKey), paperSizeText(paperSize)))
        throw std::runtime_error("could not save the paper size");
    co_return;
}

PaperSize PrinterStorage::getPaperSize() const
{
    // With no size stored, the text "80" is read in its place.
    return paperSizeFromText(
        m_preferences.getString(QLatin1String(kPaperSizeKey)).value_or(QStringLiteral("80")));
}

bool PrinterStorage::getEnableKot() const
{
    // A missing preference counts as on; only a stored false turns this off.
    return m_preferences.getBool(QLatin1String(kEnableKotKey)).value_or(true);
}

bool PrinterStorage::getKotWithQr() const
{
    return m_preferences.getBool(QLatin1String(kKotWithQrKey)).value_or(true);
}

} // namespace thermal_printing
