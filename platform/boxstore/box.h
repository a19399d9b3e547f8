#pragma once

#include "platform/boxstore/box_key.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;
class QLockFile;

namespace platform {

class BoxCipher;

// One named box: one SQLite file ("<name>.sqlite" in WAL mode) and our lock file
// ("<name>.lock", held while the box is open). Values are kept in CBOR, the compact binary
// form of the same JSON value, sealed with AES-256-GCM when the box has a cipher (encoded
// first, then sealed). The stored form is named in the box's meta table ("encoding"): a box
// still in the older JSON-text form is rewritten in one transaction when it is opened, so a
// crash leaves it wholly in one form or the other. Every call is synchronous and raises
// BoxStoreError on failure. A box may be opened on one thread and used on another, by one
// thread at a time.
class Box
{
public:
    using Json = nlohmann::ordered_json;
    // The visitor may keep the value (it is its own); it must not write to the box it walks.
    using Visitor = std::function<void(const BoxKey &key, Json &&value)>;
    // A stored row as it lies: the key's parts (an integer key, or a text key as UTF-16
    // big-endian bytes) and the value's CBOR bytes, unsealed. Valid only during the call.
    struct RawRow
    {
        bool textKey = false;
        qint64 integerKey = 0;
        std::string_view textKeyBytes;
        std::string_view value;
    };
    using RawVisitor = std::function<void(const RawRow &row)>;

    // The size of the pages of a box file: a row of up to about 4 KiB lies in its page.
    static constexpr int kPageSize = 16384;

    // The stored forms of values: JSON text (older boxes) and CBOR.
    static constexpr int kJsonTextEncoding = 1;
    static constexpr int kCompactEncoding = 2;

    // Opens (creating when missing) the file and checks it. With Check::whenUnclean the full
    // integrity check runs at open only when the last run did not close the box (its lock or
    // its write-ahead log was left behind); otherwise checkIntegrity does it later. Raises
    // BoxLockedError when another live process holds the lock, BoxVersionError when the box is in a
    // stored form this build does not know, BoxStoreError when the file is damaged, is not a
    // database, or was sealed with another key (or none).
    enum class Check { atOpen, whenUnclean };
    static std::unique_ptr<Box> open(const QString &folder, const QString &name,
        BoxValueType valueType, std::shared_ptr<const BoxCipher> cipher,
        Check check = Check::atOpen);
    // True when open ran the integrity check (the last run stopped uncleanly).
    bool checkedAtOpen() const { return m_checkedAtOpen; }
    // Runs SQLite's quick check; raises BoxStoreError when the file is damaged.
    void checkIntegrity();
    // The same check of a box's file through a connection of its own, so that it may run on
    // any thread while the box is open and in use (it reads a snapshot of the committed rows):
    // empty when the file is sound, else what is wrong with it. Never raises.
    static QString checkFileIntegrity(const QString &filePath);
    ~Box();
    Box(const Box &) = delete;
    Box &operator=(const Box &) = delete;

    QString name() const { return m_name; }
    QString filePath() const;
    QString lockPath() const;
    bool isEncrypted() const { return bool(m_cipher); }

    std::optional<Json> get(const BoxKey &key) const;
    bool containsKey(const BoxKey &key) const;
    void put(const BoxKey &key, const Json &value);
    void remove(const BoxKey &key);
    void clear();
    qint64 size() const;
    // All keys in key order.
    QList<BoxKey> keys() const;
    // Every entry in key order.
    void forEach(const Visitor &visit) const;
    // Every entry in key order, undecoded.
    void forEachRaw(const RawVisitor &visit) const;
    // Writes a value already in CBOR (the caller vouches for its kind).
    void putEncoded(const BoxKey &key, std::string_view cbor);

    // Entries of the box's meta table beyond its own (a generation, a signature).
    std::optional<QByteArray> meta(const char *name) const;
    void setMeta(const char *name, const QByteArray &value);

    // Staged replacement, for data kept in several boxes that must change together. stage
    // runs `work` against a staged copy of the rows (every read and write of the box during
    // `work` sees the copy), kept in the same file and noted with `generation`, in one
    // transaction; the rows others read stay as they were. commitStaged puts the staged rows
    // in their place and makes `generation` the box's in one transaction; dropStaged forgets
    // them.
    // `fromEmpty`: the staged copy starts with no rows rather than the box's.
    void stage(qint64 generation, bool fromEmpty, const std::function<void()> &work);
    std::optional<qint64> stagedGeneration() const;
    qint64 generation() const;
    // `alsoInTransaction` runs in the same transaction (to note what the new rows are).
    void commitStaged(const std::function<void()> &alsoInTransaction = {});
    void dropStaged();

    // Runs `work` in one transaction: all of its writes land, or (when it raises) none.
    // Nested calls join the outer transaction.
    void inTransaction(const std::function<void()> &work);
    // Moves committed writes from the write-ahead log into the box file; when another
    // checkpoint of the file is running, syncs the log to the disk instead, so that the writes
    // are on the disk either way. Raises BoxStoreError when neither can be done.
    void flush();
    // The same on a pool thread, through a connection of its own, so that the box may be read
    // and written meanwhile; the box waits for it before it closes. The future raises what
    // flush would raise. A checkpoint already running (another flush, one that SQLite starts
    // itself) does the work, and is no failure.
    QFuture<void> flushOffThread();
    // The same, with nobody to await it: a failure is logged (the writes stay in the log,
    // read from there, until a later flush), and the box waits for it before it closes. Such
    // flushes of all boxes run one at a time, on a thread apart from the work pool.
    void flushInBackground();
    // Waits until no box flushes in the background (before a process forks, say).
    static void waitForBackgroundWork();
    // Makes the committed writes durable where they are: the write-ahead log that holds them is
    // synced to the disk on a pool thread, without moving them into the box file (a flush does
    // that later; until then they are read from the log). The box waits for it before it
    // closes; the future raises BoxStoreError when the log cannot be synced.
    QFuture<void> syncLogOffThread();

    // Changes whenever the box's rows may have changed (a write, a removal, a clear, a staged
    // copy put in place), and no two opened boxes of the process share one: a reader that
    // keeps what it read knows by it whether that is still what the box holds. Stamps only
    // grow, so the largest stamp of several boxes changes when any of them does.
    quint64 changeStamp() const { return m_changeStamp.load(std::memory_order_relaxed); }

    // Reads a value in the older JSON-text form (while a box is rewritten); none when the text is
    // not JSON. Every such value goes through it; by default the kiosk's one reading of JSON
    // text (readJsonText, with its depth limit). Another reader that gives the same values may
    // be installed once, before boxes are read.
    using ValueReader = std::optional<Json> (*)(std::string_view text);
    static void setValueReader(ValueReader reader);

    static QString filePath(const QString &folder, const QString &name);
    static QString lockPath(const QString &folder, const QString &name);
    static bool isValidName(const QString &name);

private:
    Box(QString folder, QString name, BoxValueType valueType,
        std::shared_ptr<const BoxCipher> cipher);
    void openFile(bool check);
    void checkCipher();
    void checkEncoding();
    // Rebuilds a file made with smaller pages (once) with pages of kPageSize.
    void enlargePages();
    // The first column of the first row of a statement; empty on any failure.
    QByteArray pragma(const char *sql);
    void migrateFromJsonText();
    void prepareStatements();
    void finalizeStatements();
    void exec(const char *sql);
    // Keeps pool work on the file for the closing to wait for, and gives it back.
    QFuture<void> keepUntilClosed(QFuture<void> work);
    QByteArray encode(const BoxKey &key, const Json &value) const;
    QByteArray seal(const BoxKey &key, QByteArray bytes) const;
    Json decode(const BoxKey &key, const void *data, int size) const;
    void checkKind(const Json &value) const;
    [[noreturn]] void fail(const QString &what) const;
    void noteChange();

    QString m_folder;
    QString m_name;
    BoxValueType m_valueType;
    std::shared_ptr<const BoxCipher> m_cipher;
    std::unique_ptr<QLockFile> m_lock;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_get = nullptr;
    sqlite3_stmt *m_put = nullptr;
    sqlite3_stmt *m_remove = nullptr;
    sqlite3_stmt *m_all = nullptr;
    sqlite3_stmt *m_count = nullptr;
    // "kv", or "kv_next" while a stage runs.
    const char *m_table = "kv";
    int m_transactionDepth = 0;
    bool m_checkedAtOpen = false;
    std::atomic<quint64> m_changeStamp;
    // Flushes and syncs running on pool threads; each is waited for before the file closes.
    QList<QFuture<void>> m_flushing;
};

} // namespace platform
