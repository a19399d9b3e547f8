#include "platform/boxstore/box.h"

#include "platform/boxstore/box_cipher.h"
#include "platform/boxstore/box_errors.h"

#include "kioskjson/json_text.h"
#include "platform/async/run_on_pool.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QtEndian>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <mutex>

namespace platform {

namespace {

// SQLite gives every connection a first block of twenty cache pages when it reads its first
// page; with the boxes' 16 KiB pages that is about a third of a megabyte for each of the
// many small boxes. Without it, pages are taken one at a time as a box needs them. This must
// come before the library's first use in the process, so it is done before the first box
// opens; if something else started SQLite first, the library keeps its defaults.
void configureSqliteOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0); });
}

constexpr int integerKind = 0;
constexpr int textKind = 1;
// A known text sealed with the box's key, so that a box opened with another key (or none)
// is caught at open rather than at its first read.
constexpr const char *cipherCheckName = "cipher_check";
constexpr const char *cipherCheckText = "box-cipher-check";
// The meta entries of the stored form, the committed generation and a staged one.
constexpr const char *encodingName = "encoding";
constexpr const char *generationName = "generation";
constexpr const char *stagedGenerationName = "staged_generation";

// Text keys are kept as UTF-16 big-endian bytes: SQLite compares BLOBs byte by byte, which
// for that encoding is the order of the code units.
QByteArray textKeyBytes(const QString &text)
{
    QByteArray out(text.size() * 2, '\0');
    qToBigEndian<quint16>(text.utf16(), text.size(), out.data());
    return out;
}

QString textKeyFromBytes(const void *data, int size)
{
    QString text(size / 2, Qt::Uninitialized);
    qFromBigEndian<quint16>(data, size / 2, text.data());
    return text;
}

// Resets a statement whatever way the caller leaves.
class StatementUse
{
public:
    explicit StatementUse(sqlite3_stmt *statement)
        : m_statement(statement)
    { }
    ~StatementUse()
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    StatementUse(const StatementUse &) = delete;
    StatementUse &operator=(const StatementUse &) = delete;

private:
    sqlite3_stmt *m_statement;
};

// Binds `data` as a BLOB: copied by SQLite, or, `inPlace`, read where it lies until the
// statement is reset (the caller keeps it alive until then).
void bindBlob(sqlite3_stmt *statement, int index, std::string_view data, bool inPlace = false)
{
    // An empty BLOB bound from a null pointer would be stored as NULL.
    if (data.empty())
        sqlite3_bind_zeroblob(statement, index, 0);
    else
        sqlite3_bind_blob(statement, index, data.data(), int(data.size()),
            inPlace ? SQLITE_STATIC : SQLITE_TRANSIENT);
}

void bindBlob(sqlite3_stmt *statement, int index, const QByteArray &data)
{
    bindBlob(statement, index, std::string_view(data.constData(), size_t(data.size())));
}

void bindKey(sqlite3_stmt *statement, const BoxKey &key)
{
    if (const auto *number = std::get_if<qint64>(&key)) {
        sqlite3_bind_int(statement, 1, integerKind);
        sqlite3_bind_int64(statement, 2, *number);
        sqlite3_bind_zeroblob(statement, 3, 0);
    } else {
        sqlite3_bind_int(statement, 1, textKind);
        sqlite3_bind_int64(statement, 2, 0);
        bindBlob(statement, 3, textKeyBytes(std::get<QString>(key)));
    }
}

// What a sealed value is bound to: its key, kind included, so that the integer 3 and the
// text "3" differ.
QByteArray sealContext(const BoxKey &key)
{
    if (const auto *number = std::get_if<qint64>(&key)) {
        QByteArray out(9, '\0');
        out[0] = char(integerKind);
        qToBigEndian<qint64>(*number, out.data() + 1);
        return out;
    }
    return QByteArray(1, char(textKind)) + textKeyBytes(std::get<QString>(key));
}

// While it lives, pages freed whole go to the free list without being overwritten; deleted
// content is wiped only in pages written anyway ("fast" secure delete). The connection's own
// setting comes back after.
class FastDrop
{
public:
    explicit FastDrop(sqlite3 *db)
        : m_db(db)
        , m_previous(current(db))
    {
        if (m_previous >= 0)
            sqlite3_exec(db, "PRAGMA secure_delete=FAST", nullptr, nullptr, nullptr);
    }
    ~FastDrop()
    {
        if (m_previous < 0)
            return;
        const char *restore = m_previous == 0 ? "PRAGMA secure_delete=OFF"
            : m_previous == 1                 ? "PRAGMA secure_delete=ON"
                                              : "PRAGMA secure_delete=FAST";
        sqlite3_exec(m_db, restore, nullptr, nullptr, nullptr);
    }
    FastDrop(const FastDrop &) = delete;
    FastDrop &operator=(const FastDrop &) = delete;

private:
    // 0 off, 1 on, 2 fast; -1 when it cannot be read.
    static int current(sqlite3 *db)
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA secure_delete", -1, &statement, nullptr) != SQLITE_OK)
            return -1;
        const int value
            = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
        sqlite3_finalize(statement);
        return value;
    }

    sqlite3 *m_db;
    int m_previous;
};

BoxKey keyOfRow(sqlite3_stmt *statement)
{
    if (sqlite3_column_int(statement, 0) == integerKind)
        return sqlite3_column_int64(statement, 1);
    const void *data = sqlite3_column_blob(statement, 2);
    return textKeyFromBytes(data, sqlite3_column_bytes(statement, 2));
}

const char *kindName(BoxValueType type)
{
    switch (type) {
    case BoxValueType::map:
        return "map";
    case BoxValueType::integer:
        return "integer";
    case BoxValueType::text:
        return "text";
    case BoxValueType::any:
        break;
    }
    return "any";
}

std::optional<Box::Json> libraryReader(std::string_view text)
{
    return core::json::readJsonText(text);
}

// Read by boxes being opened on pool threads (a box rewritten from JSON text).
std::atomic<Box::ValueReader> g_valueReader {&libraryReader};

} // namespace

void Box::setValueReader(ValueReader reader)
{
    g_valueReader.store(reader ? reader : &libraryReader);
}

bool Box::isValidName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return pattern.match(name).hasMatch();
}

QString Box::filePath(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name + QStringLiteral(".sqlite");
}

QString Box::lockPath(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name + QStringLiteral(".lock");
}

QString Box::filePath() const
{
    return filePath(m_folder, m_name);
}

QString Box::lockPath() const
{
    return lockPath(m_folder, m_name);
}

Box::Box(
    QString folder, QString name, BoxValueType valueType, std::shared_ptr<const BoxCipher> cipher)
    : m_folder(std::move(folder))
    , m_name(std::move(name))
    , m_valueType(valueType)
    , m_cipher(std::move(cipher))
{
    noteChange();
}

void Box::noteChange()
{
    static std::atomic<quint64> last {0};
    m_changeStamp.store(
        last.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

std::unique_ptr<Box> Box::open(const QString &folder, const QString &name, BoxValueType valueType,
    std::shared_ptr<const BoxCipher> cipher, Check check)
{
    if (!isValidName(name))
        throw BoxStoreError("Invalid box name: only letters, digits, '_' and '-' (1 to 64)");
    std::unique_ptr<Box> box(new Box(folder, name, valueType, std::move(cipher)));
    // A closed box leaves neither its lock file nor its write-ahead log behind.
    const bool unclean = QFileInfo::exists(box->lockPath())
        || QFileInfo::exists(box->filePath() + QStringLiteral("-wal"));
    box->m_lock = std::make_unique<QLockFile>(box->lockPath());
    // A lock is stale only when the process that took it is gone (a crashed run); a live
    // holder keeps it however long it has held it.
    box->m_lock->setStaleLockTime(0);
    bool locked = box->m_lock->tryLock(0);
    if (!locked && box->m_lock->error() == QLockFile::LockFailedError) {
        // A lock file that names no process (empty or garbage, say after a crash while it
        // was written) is held by nobody.
        qint64 pid = 0;
        QString host;
        QString application;
        if (!box->m_lock->getLockInfo(&pid, &host, &application)
            && box->m_lock->removeStaleLockFile())
            locked = box->m_lock->tryLock(0);
    }
    if (!locked) {
        const bool held = box->m_lock->error() == QLockFile::LockFailedError;
        box->m_lock.reset();
        if (held)
            throw BoxLockedError(
                "Box \"" + name.toStdString() + "\" is locked by another running process");
        throw BoxStoreError("Box \"" + name.toStdString() + "\" cannot take its lock file");
    }
    box->openFile(check == Check::atOpen || unclean);
    return box;
}

void Box::openFile(bool check)
{
    configureSqliteOnce();
    const QByteArray path = QFile::encodeName(filePath());
    // A new file is made without waiting for the disk: until the box holds anything, a power cut
    // can only leave a file that the next open finds damaged and replaces with an empty one.
    const bool created = !QFileInfo::exists(filePath());
    const int opened = sqlite3_open_v2(
        path.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (opened != SQLITE_OK)
        fail(QStringLiteral("cannot be opened"));
    sqlite3_extended_result_codes(m_db, 1);
    // A new file gets pages large enough to hold a menu row in place (this does nothing to a
    // file that has its pages already); an older file is rebuilt below.
    const QByteArray pageSize = "PRAGMA page_size=" + QByteArray::number(kPageSize);
    sqlite3_exec(m_db, pageSize.constData(), nullptr, nullptr, nullptr);
    if (created)
        exec("PRAGMA synchronous=OFF");
    {
        // Opening reads nothing: the first statements are where a damaged file shows.
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, "PRAGMA journal_mode=WAL", -1, &statement, nullptr)
            != SQLITE_OK)
            fail(QStringLiteral("cannot be opened"));
        const int step = sqlite3_step(statement);
        const QByteArray mode = step == SQLITE_ROW
            ? QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)))
            : QByteArray();
        sqlite3_finalize(statement);
        if (step != SQLITE_ROW)
            fail(QStringLiteral("cannot be opened"));
        if (mode != "wal")
            throw BoxStoreError(
                "Box \"" + m_name.toStdString() + "\" cannot use its write-ahead log");
    }
    if (!created)
        exec("PRAGMA synchronous=NORMAL");
    exec("PRAGMA busy_timeout=2000");
    // Reads map the file instead of copying its pages through the C library: a whole menu is
    // read at every offline start and every menu load from the store.
    exec("PRAGMA mmap_size=268435456");
    if (check) {
        checkIntegrity();
        m_checkedAtOpen = true;
    }
    exec("CREATE TABLE IF NOT EXISTS kv(kind INTEGER NOT NULL, ikey INTEGER NOT NULL, "
         "tkey BLOB NOT NULL, value BLOB NOT NULL, PRIMARY KEY(kind, ikey, tkey)) WITHOUT ROWID");
    exec("CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY, value BLOB NOT NULL)");
    enlargePages();
    prepareStatements();
    checkCipher();
    checkEncoding();
    if (created)
        exec("PRAGMA synchronous=NORMAL");
}

void Box::checkIntegrity()
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, "PRAGMA quick_check", -1, &statement, nullptr) != SQLITE_OK)
        fail(QStringLiteral("cannot be checked"));
    const int step = sqlite3_step(statement);
    const QByteArray verdict = step == SQLITE_ROW
        ? QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)))
        : QByteArray();
    sqlite3_finalize(statement);
    if (step != SQLITE_ROW)
        fail(QStringLiteral("cannot be checked"));
    if (verdict != "ok")
        throw BoxStoreError(
            "Box \"" + m_name.toStdString() + "\" is damaged: " + verdict.left(200).toStdString());
}

QByteArray Box::pragma(const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
        return {};
    const QByteArray value = sqlite3_step(statement) == SQLITE_ROW
        ? QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)))
        : QByteArray();
    sqlite3_finalize(statement);
    return value;
}

void Box::enlargePages()
{
    if (pragma("PRAGMA page_size").toInt() >= kPageSize)
        return;
    // A file made with 4 KiB pages keeps every row over about 1 KiB (a menu's product rows)
    // partly on an overflow page of its own, mostly empty: three times the bytes on disk and
    // in every write. Rebuilt once with the larger pages; the rebuild needs the file to itself
    // (out of the write-ahead log), and a file that cannot have it now stays as it is.
    if (pragma("PRAGMA journal_mode=DELETE") != "delete")
        return;
    exec(("PRAGMA page_size=" + QByteArray::number(kPageSize)).constData());
    const bool rebuilt = sqlite3_exec(m_db, "VACUUM", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (pragma("PRAGMA journal_mode=WAL") != "wal")
        throw BoxStoreError("Box \"" + m_name.toStdString() + "\" cannot use its write-ahead log");
    if (!rebuilt)
        qWarning().noquote() << "Box" << m_name
                             << "keeps its smaller pages:" << sqlite3_errmsg(m_db);
}

namespace {

// A connection of its own to a box file, for work beside the box's connection on another
// thread; closed when it goes. No creation: a file that went away meanwhile is left gone.
struct OwnConnection
{
    explicit OwnConnection(const QString &filePath)
    {
        configureSqliteOnce();
        opened = sqlite3_open_v2(QFile::encodeName(filePath).constData(), &db,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    }
    ~OwnConnection() { sqlite3_close_v2(db); }
    OwnConnection(const OwnConnection &) = delete;
    OwnConnection &operator=(const OwnConnection &) = delete;

    const char *error() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

    sqlite3 *db = nullptr;
    int opened = SQLITE_ERROR;
};

// Checkpoints that nobody awaits run in a pool of their own, one at a time. In the work pool
// they would hold up the work the loop awaits meanwhile: on a machine of two cores, both of
// its threads could be busy copying a new menu into its file. Never deleted: boxes closing at
// exit still wait for their checkpoints through it.
QThreadPool &backgroundPool()
{
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(1);
        return made;
    }();
    return *pool;
}

// Moves a box file's committed writes from its log into the file, through a connection of its
// own. A checkpoint already running does the work, and is no failure.
void checkpointThroughOwnConnection(const QString &path, const QString &name)
{
    OwnConnection connection(path);
    int result = connection.opened;
    // A connection that has read nothing has not opened the log yet, and its checkpoint would
    // do nothing.
    if (result == SQLITE_OK)
        result = sqlite3_exec(connection.db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    if (result == SQLITE_OK)
        result = sqlite3_wal_checkpoint_v2(
            connection.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (result != SQLITE_OK && result != SQLITE_BUSY)
        throw BoxStoreError(
            "Box \"" + name.toStdString() + "\" cannot be flushed: " + connection.error());
}

// Syncs a box file's write-ahead log, and with it the commits it holds, to the disk.
void syncLogFile(const QString &path, const QString &name)
{
    const auto failed = [&name](const std::string &why) {
        return BoxStoreError("Box \"" + name.toStdString() + "\" cannot be synced: " + why);
    };
    const QByteArray log = QFile::encodeName(path + QStringLiteral("-wal"));
    const int file = ::open(log.constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        // An open box always has its log; with none, nothing waits in one.
        if (errno == ENOENT)
            return;
        throw failed(std::strerror(errno));
    }
    const int synced = ::fdatasync(file);
    const int error = errno;
    ::close(file);
    if (synced != 0)
        throw failed(std::strerror(error));
}

} // namespace

QString Box::checkFileIntegrity(const QString &filePath)
{
    OwnConnection connection(filePath);
    sqlite3 *db = connection.db;
    if (connection.opened != SQLITE_OK)
        return QStringLiteral("cannot be opened: ") + QString::fromUtf8(connection.error());
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr) != SQLITE_OK)
        return QStringLiteral("cannot be checked: ") + QString::fromUtf8(sqlite3_errmsg(db));
    const int step = sqlite3_step(statement);
    const QByteArray verdict = step == SQLITE_ROW
        ? QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)))
        : QByteArray();
    sqlite3_finalize(statement);
    if (step != SQLITE_ROW)
        return QStringLiteral("cannot be checked: ") + QString::fromUtf8(sqlite3_errmsg(db));
    if (verdict != "ok")
        return QStringLiteral("is damaged: ") + QString::fromUtf8(verdict.left(200));
    return {};
}

std::optional<QByteArray> Box::meta(const char *name) const
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT value FROM meta WHERE name=?1", -1, &statement, nullptr)
        != SQLITE_OK)
        fail(QStringLiteral("cannot read its settings"));
    sqlite3_bind_text(statement, 1, name, -1, SQLITE_STATIC);
    const int step = sqlite3_step(statement);
    std::optional<QByteArray> value;
    if (step == SQLITE_ROW)
        value = QByteArray(reinterpret_cast<const char *>(sqlite3_column_blob(statement, 0)),
            sqlite3_column_bytes(statement, 0));
    sqlite3_finalize(statement);
    if (step != SQLITE_ROW && step != SQLITE_DONE)
        fail(QStringLiteral("cannot read its settings"));
    return value;
}

void Box::setMeta(const char *name, const QByteArray &value)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db,
            "INSERT INTO meta(name, value) VALUES(?1, ?2) "
            "ON CONFLICT(name) DO UPDATE SET value=excluded.value",
            -1, &statement, nullptr)
        != SQLITE_OK)
        fail(QStringLiteral("cannot write its settings"));
    sqlite3_bind_text(statement, 1, name, -1, SQLITE_STATIC);
    bindBlob(statement, 2, value);
    const int written = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (written != SQLITE_DONE)
        fail(QStringLiteral("cannot write its settings"));
}

void Box::checkEncoding()
{
    const std::optional<QByteArray> stored = meta(encodingName);
    bool known = false;
    const int encoding = stored ? stored->toInt(&known) : 0;
    if (!stored) {
        // A box without the entry is a new one, or one written before the entry existed,
        // whose values are JSON text.
        if (size() == 0)
            setMeta(encodingName, QByteArray::number(kCompactEncoding));
        else
            migrateFromJsonText();
        return;
    }
    if (known && encoding == kCompactEncoding)
        return;
    if (known && encoding == kJsonTextEncoding) {
        migrateFromJsonText();
        return;
    }
    throw BoxVersionError("Box \"" + m_name.toStdString() + "\" is stored in form \""
        + stored->left(40).toStdString()
        + "\", which this version cannot read; its files are kept");
}

void Box::migrateFromJsonText()
{
    struct Row
    {
        BoxKey key;
        QByteArray stored;
    };
    std::vector<Row> rows;
    {
        StatementUse use(m_all);
        int step;
        while ((step = sqlite3_step(m_all)) == SQLITE_ROW) {
            rows.push_back({keyOfRow(m_all),
                QByteArray(static_cast<const char *>(sqlite3_column_blob(m_all, 3)),
                    sqlite3_column_bytes(m_all, 3))});
        }
        if (step != SQLITE_DONE)
            fail(QStringLiteral("cannot be read"));
    }
    // All rows and the new form's name change in one transaction.
    inTransaction([&] {
        for (Row &row : rows) {
            std::optional<Json> value;
            try {
                const QByteArray text
                    = m_cipher ? m_cipher->open(row.stored, sealContext(row.key)) : row.stored;
                value
                    = g_valueReader.load()(std::string_view(text.constData(), size_t(text.size())));
            } catch (const BoxStoreError &) { }
            // A value that cannot be read stays as it was: reading it fails as it did.
            if (!value)
                continue;
            const QByteArray stored = encode(row.key, *value);
            StatementUse use(m_put);
            bindKey(m_put, row.key);
            bindBlob(m_put, 4, stored);
            if (sqlite3_step(m_put) != SQLITE_DONE)
                fail(QStringLiteral("cannot be written"));
        }
        setMeta(encodingName, QByteArray::number(kCompactEncoding));
    });
}

void Box::prepareStatements()
{
    const auto prepare = [this](const QByteArray &sql, sqlite3_stmt **statement) {
        if (sqlite3_prepare_v3(
                m_db, sql.constData(), -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr)
            != SQLITE_OK)
            fail(QStringLiteral("cannot prepare its statements"));
    };
    const QByteArray table(m_table);
    prepare("SELECT value FROM " + table + " WHERE kind=?1 AND ikey=?2 AND tkey=?3", &m_get);
    prepare("INSERT INTO " + table
            + "(kind, ikey, tkey, value) VALUES(?1, ?2, ?3, ?4) "
              "ON CONFLICT(kind, ikey, tkey) DO UPDATE SET value=excluded.value",
        &m_put);
    prepare("DELETE FROM " + table + " WHERE kind=?1 AND ikey=?2 AND tkey=?3", &m_remove);
    prepare("SELECT kind, ikey, tkey, value FROM " + table + " ORDER BY kind, ikey, tkey", &m_all);
    prepare("SELECT count(*) FROM " + table, &m_count);
}

void Box::finalizeStatements()
{
    for (sqlite3_stmt **statement : {&m_get, &m_put, &m_remove, &m_all, &m_count}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
}

void Box::checkCipher()
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT value FROM meta WHERE name=?1", -1, &statement, nullptr)
        != SQLITE_OK)
        fail(QStringLiteral("cannot read its settings"));
    sqlite3_bind_text(statement, 1, cipherCheckName, -1, SQLITE_STATIC);
    const int step = sqlite3_step(statement);
    std::optional<QByteArray> check;
    if (step == SQLITE_ROW)
        check = QByteArray(reinterpret_cast<const char *>(sqlite3_column_blob(statement, 0)),
            sqlite3_column_bytes(statement, 0));
    sqlite3_finalize(statement);
    if (step != SQLITE_ROW && step != SQLITE_DONE)
        fail(QStringLiteral("cannot read its settings"));

    const std::string name = m_name.toStdString();
    if (!m_cipher) {
        if (check)
            throw BoxStoreError("Box \"" + name + "\" is encrypted and was opened without a key");
        return;
    }
    if (check) {
        try {
            if (m_cipher->open(*check, cipherCheckName) != cipherCheckText)
                throw BoxStoreError("check text differs");
        } catch (const BoxStoreError &) {
            throw BoxStoreError("Box \"" + name + "\" was encrypted with another key");
        }
        return;
    }
    if (size() > 0)
        throw BoxStoreError("Box \"" + name + "\" holds values that are not encrypted");
    const QByteArray sealed = m_cipher->seal(cipherCheckText, cipherCheckName);
    if (sqlite3_prepare_v2(
            m_db, "INSERT INTO meta(name, value) VALUES(?1, ?2)", -1, &statement, nullptr)
        != SQLITE_OK)
        fail(QStringLiteral("cannot write its settings"));
    sqlite3_bind_text(statement, 1, cipherCheckName, -1, SQLITE_STATIC);
    bindBlob(statement, 2, sealed);
    const int written = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (written != SQLITE_DONE)
        fail(QStringLiteral("cannot write its settings"));
}

Box::~Box()
{
    for (QFuture<void> &flushing : m_flushing) {
        try {
            flushing.waitForFinished();
        } catch (...) {
            // Its caller hears of it.
        }
    }
    finalizeStatements();
    if (m_db)
        sqlite3_close_v2(m_db);
    if (m_lock)
        m_lock->unlock();
}

void Box::fail(const QString &what) const
{
    const char *message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
    throw BoxStoreError(
        "Box \"" + m_name.toStdString() + "\" " + what.toStdString() + ": " + message);
}

void Box::exec(const char *sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(QStringLiteral("failed a statement"));
}

void Box::checkKind(const Json &value) const
{
    bool fits = true;
    switch (m_valueType) {
    case BoxValueType::map:
        fits = value.is_object();
        break;
    case BoxValueType::integer:
        fits = value.is_number_integer();
        break;
    case BoxValueType::text:
        fits = value.is_string();
        break;
    case BoxValueType::any:
        break;
    }
    if (!fits)
        throw BoxStoreError("Box \"" + m_name.toStdString() + "\" holds " + kindName(m_valueType)
            + " values, not " + value.type_name());
}

QByteArray Box::seal(const BoxKey &key, QByteArray bytes) const
{
    return m_cipher ? m_cipher->seal(bytes, sealContext(key)) : bytes;
}

QByteArray Box::encode(const BoxKey &key, const Json &value) const
{
    std::vector<std::uint8_t> cbor;
    Json::to_cbor(value, cbor);
    return seal(
        key, QByteArray(reinterpret_cast<const char *>(cbor.data()), qsizetype(cbor.size())));
}

Box::Json Box::decode(const BoxKey &key, const void *data, int size) const
{
    const auto *begin = static_cast<const std::uint8_t *>(data);
    QByteArray opened;
    if (m_cipher) {
        opened
            = m_cipher->open(QByteArray(static_cast<const char *>(data), size), sealContext(key));
        begin = reinterpret_cast<const std::uint8_t *>(opened.constData());
        size = int(opened.size());
    }
    // Further items after the value are notes for particular readers (see product rows).
    Json value = Json::from_cbor(begin, begin + size, false, false);
    if (value.is_discarded())
        throw BoxStoreError(
            "Box \"" + m_name.toStdString() + "\" holds a value that cannot be read");
    return value;
}

std::optional<Box::Json> Box::get(const BoxKey &key) const
{
    StatementUse use(m_get);
    bindKey(m_get, key);
    const int step = sqlite3_step(m_get);
    if (step == SQLITE_DONE)
        return std::nullopt;
    if (step != SQLITE_ROW)
        fail(QStringLiteral("cannot be read"));
    return decode(key, sqlite3_column_blob(m_get, 0), sqlite3_column_bytes(m_get, 0));
}

bool Box::containsKey(const BoxKey &key) const
{
    StatementUse use(m_get);
    bindKey(m_get, key);
    const int step = sqlite3_step(m_get);
    if (step != SQLITE_ROW && step != SQLITE_DONE)
        fail(QStringLiteral("cannot be read"));
    return step == SQLITE_ROW;
}

void Box::put(const BoxKey &key, const Json &value)
{
    checkKind(value);
    const QByteArray stored = encode(key, value);
    StatementUse use(m_put);
    bindKey(m_put, key);
    bindBlob(m_put, 4, stored);
    noteChange();
    if (sqlite3_step(m_put) != SQLITE_DONE)
        fail(QStringLiteral("cannot be written"));
}

void Box::remove(const BoxKey &key)
{
    StatementUse use(m_remove);
    bindKey(m_remove, key);
    noteChange();
    if (sqlite3_step(m_remove) != SQLITE_DONE)
        fail(QStringLiteral("cannot be written"));
}

void Box::clear()
{
    noteChange();
    exec(("DELETE FROM " + QByteArray(m_table)).constData());
}

qint64 Box::size() const
{
    StatementUse use(m_count);
    const int step = sqlite3_step(m_count);
    const qint64 count = step == SQLITE_ROW ? sqlite3_column_int64(m_count, 0) : -1;
    if (count < 0)
        fail(QStringLiteral("cannot be read"));
    return count;
}

QList<BoxKey> Box::keys() const
{
    QList<BoxKey> out;
    StatementUse use(m_all);
    int step;
    while ((step = sqlite3_step(m_all)) == SQLITE_ROW)
        out.append(keyOfRow(m_all));
    if (step != SQLITE_DONE)
        fail(QStringLiteral("cannot be read"));
    return out;
}

void Box::forEach(const Visitor &visit) const
{
    StatementUse use(m_all);
    int step;
    while ((step = sqlite3_step(m_all)) == SQLITE_ROW) {
        BoxKey key = keyOfRow(m_all);
        Json value = decode(key, sqlite3_column_blob(m_all, 3), sqlite3_column_bytes(m_all, 3));
        visit(key, std::move(value));
    }
    if (step != SQLITE_DONE)
        fail(QStringLiteral("cannot be read"));
}

void Box::forEachRaw(const RawVisitor &visit) const
{
    StatementUse use(m_all);
    int step;
    RawRow row;
    QByteArray opened;
    while ((step = sqlite3_step(m_all)) == SQLITE_ROW) {
        row.textKey = sqlite3_column_int(m_all, 0) != integerKind;
        row.integerKey = sqlite3_column_int64(m_all, 1);
        row.textKeyBytes
            = std::string_view(static_cast<const char *>(sqlite3_column_blob(m_all, 2)),
                size_t(sqlite3_column_bytes(m_all, 2)));
        const auto *value = static_cast<const char *>(sqlite3_column_blob(m_all, 3));
        const int size = sqlite3_column_bytes(m_all, 3);
        if (m_cipher) {
            opened = m_cipher->open(QByteArray(value, size), sealContext(keyOfRow(m_all)));
            row.value = std::string_view(opened.constData(), size_t(opened.size()));
        } else {
            row.value = std::string_view(value, size_t(size));
        }
        visit(row);
    }
    if (step != SQLITE_DONE)
        fail(QStringLiteral("cannot be read"));
}

void Box::putEncoded(const BoxKey &key, std::string_view cbor)
{
    // The value is bound where it lies (or, sealed, where its sealed copy lies), not copied: a
    // menu's rows are megabytes. Both outlive the statement's use, which lets go of them.
    const QByteArray sealed
        = m_cipher ? seal(key, QByteArray(cbor.data(), qsizetype(cbor.size()))) : QByteArray();
    const std::string_view stored
        = m_cipher ? std::string_view(sealed.constData(), size_t(sealed.size())) : cbor;
    StatementUse use(m_put);
    bindKey(m_put, key);
    bindBlob(m_put, 4, stored, true);
    noteChange();
    if (sqlite3_step(m_put) != SQLITE_DONE)
        fail(QStringLiteral("cannot be written"));
}

void Box::stage(qint64 generation, bool fromEmpty, const std::function<void()> &work)
{
    if (m_transactionDepth > 0 || qstrcmp(m_table, "kv") != 0)
        throw BoxStoreError(
            "Box \"" + m_name.toStdString() + "\" cannot stage inside a transaction");
    const FastDrop fastDrop(m_db);
    inTransaction([&] {
        exec("DROP TABLE IF EXISTS kv_next");
        exec("CREATE TABLE kv_next(kind INTEGER NOT NULL, ikey INTEGER NOT NULL, "
             "tkey BLOB NOT NULL, value BLOB NOT NULL, PRIMARY KEY(kind, ikey, tkey)) "
             "WITHOUT ROWID");
        if (!fromEmpty)
            exec("INSERT INTO kv_next SELECT kind, ikey, tkey, value FROM kv");
        setMeta(stagedGenerationName, QByteArray::number(generation));
        finalizeStatements();
        m_table = "kv_next";
        struct Restore
        {
            Box *box;
            ~Restore()
            {
                box->finalizeStatements();
                box->m_table = "kv";
                box->prepareStatements();
            }
        } restore {this};
        prepareStatements();
        work();
    });
}

std::optional<qint64> Box::stagedGeneration() const
{
    const std::optional<QByteArray> stored = meta(stagedGenerationName);
    bool ok = false;
    const qint64 value = stored ? stored->toLongLong(&ok) : 0;
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

qint64 Box::generation() const
{
    const std::optional<QByteArray> stored = meta(generationName);
    return stored ? stored->toLongLong() : 0;
}

void Box::commitStaged(const std::function<void()> &alsoInTransaction)
{
    const std::optional<qint64> staged = stagedGeneration();
    if (!staged)
        return;
    noteChange();
    finalizeStatements();
    struct Restore
    {
        Box *box;
        ~Restore() { box->prepareStatements(); }
    } restore {this};
    // The rows being replaced are dropped whole: their pages go to the free list as they are,
    // rather than being overwritten with zeros (which a build of SQLite that wipes every freed
    // page does), which would write a whole copy of the box again, and again from the log.
    // Rows deleted one by one are still wiped as the build does.
    const FastDrop fastDrop(m_db);
    inTransaction([&] {
        exec("DROP TABLE kv");
        exec("ALTER TABLE kv_next RENAME TO kv");
        setMeta(generationName, QByteArray::number(*staged));
        exec("DELETE FROM meta WHERE name='staged_generation'");
        if (alsoInTransaction)
            alsoInTransaction();
    });
}

void Box::dropStaged()
{
    const FastDrop fastDrop(m_db);
    inTransaction([&] {
        exec("DROP TABLE IF EXISTS kv_next");
        exec("DELETE FROM meta WHERE name='staged_generation'");
    });
}

void Box::inTransaction(const std::function<void()> &work)
{
    if (m_transactionDepth > 0) {
        ++m_transactionDepth;
        try {
            work();
        } catch (...) {
            --m_transactionDepth;
            throw;
        }
        --m_transactionDepth;
        return;
    }
    exec("BEGIN IMMEDIATE");
    m_transactionDepth = 1;
    try {
        work();
        exec("COMMIT");
    } catch (...) {
        m_transactionDepth = 0;
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    m_transactionDepth = 0;
}

void Box::flush()
{
    if (m_transactionDepth > 0)
        return;
    const int result
        = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (result == SQLITE_BUSY) {
        // Another checkpoint of the file is under way (a save's, in the background), begun
        // perhaps before the last commit: the log that holds the commits is synced instead.
        syncLogFile(filePath(), m_name);
        return;
    }
    if (result != SQLITE_OK)
        fail(QStringLiteral("cannot be flushed"));
}

QFuture<void> Box::keepUntilClosed(QFuture<void> work)
{
    m_flushing.removeIf([](const QFuture<void> &flushing) { return flushing.isFinished(); });
    m_flushing.append(work);
    return work;
}

QFuture<void> Box::flushOffThread()
{
    if (m_transactionDepth > 0)
        return QtFuture::makeReadyFuture();
    return keepUntilClosed(runOnPool(
        [path = filePath(), name = m_name] { checkpointThroughOwnConnection(path, name); }));
}

void Box::flushInBackground()
{
    if (m_transactionDepth > 0)
        return;
    keepUntilClosed(runOnPool(backgroundPool(), [path = filePath(), name = m_name] {
        try {
            checkpointThroughOwnConnection(path, name);
        } catch (const std::exception &error) {
            qWarning().noquote() << "Box" << name
                                 << "keeps its latest writes in its log for now:" << error.what();
        }
    }));
}

QFuture<void> Box::syncLogOffThread()
{
    return keepUntilClosed(
        runOnPool([path = filePath(), name = m_name] { syncLogFile(path, name); }));
}

void Box::waitForBackgroundWork()
{
    backgroundPool().waitForDone();
}

} // namespace platform
