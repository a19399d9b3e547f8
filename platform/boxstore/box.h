#pragma once

#include "platform/boxstore/box_key.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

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
// ("<name>.lock", held while the box is open). Values are kept in their JSON text form,
// sealed with AES-256-GCM when the box has a cipher. Every call is synchronous and raises
// BoxStoreError on failure.
class Box
{
public:
    using Json = nlohmann::ordered_json;
    // The visitor may keep the value (it is its own); it must not write to the box it walks.
    using Visitor = std::function<void(const BoxKey &key, Json &&value)>;

    // Opens (creating when missing) and checks the file. Raises BoxLockedError when another
    // live process holds the lock, BoxStoreError when the file is damaged, is not a database,
    // or was sealed with another key (or none).
    static std::unique_ptr<Box> open(const QString &folder, const QString &name,
        BoxValueType valueType, std::shared_ptr<const BoxCipher> cipher);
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

    // Runs `work` in one transaction: all of its writes land, or (when it raises) none.
    // Nested calls join the outer transaction.
    void inTransaction(const std::function<void()> &work);
    // Moves committed writes from the write-ahead log into the box file.
    void flush();

    // Reads a stored value's JSON text; none when the text is not JSON. Every value read
    // goes through it; by default the kiosk's one reading of JSON text (readJsonText, with its
    // depth limit). Another reader that gives the same values may be installed once, before
    // boxes are read.
    using ValueReader = std::optional<Json> (*)(std::string_view text);
    static void setValueReader(ValueReader reader);

    static QString filePath(const QString &folder, const QString &name);
    static QString lockPath(const QString &folder, const QString &name);
    static bool isValidName(const QString &name);

private:
    Box(QString folder, QString name, BoxValueType valueType,
        std::shared_ptr<const BoxCipher> cipher);
    void openFile();
    void checkCipher();
    void prepareStatements();
    void exec(const char *sql);
    QByteArray encode(const BoxKey &key, const Json &value) const;
    Json decode(const BoxKey &key, const void *data, int size) const;
    void checkKind(const Json &value) const;
    [[noreturn]] void fail(const QString &what) const;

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
    int m_transactionDepth = 0;
};

} // namespace platform
