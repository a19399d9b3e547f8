#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>
#include <optional>

namespace platform {

// Device-local key-value preferences, kept as one JSON object in a file of the
// application-support folder. Every change is written through at once, atomically
// (a crash leaves the old file or the new one, never half of one).
class Preferences : public QObject
{
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    // The file name of the store inside the application-support folder.
    static QString fileName(); // "shared_preferences.json"
    static QString defaultFilePath();

    // The process-wide store on the default file, opened (read) on first use.
    static Preferences &instance();
    // Tests and tools may open a store on another file.
    explicit Preferences(QString filePath, QObject *parent = nullptr);

    QString filePath() const;
    // Re-reads the file; a file that does not parse leaves the store empty.
    void reload();

    bool contains(const QString &key) const;
    QStringList keys() const;

    std::optional<QString> getString(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<double> getDouble(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;
    std::optional<Json> get(const QString &key) const;

    // Each returns false (and changes nothing in memory) when the file could not be written.
    bool setString(const QString &key, const QString &value);
    bool setInt(const QString &key, qint64 value);
    bool setDouble(const QString &key, double value);
    bool setBool(const QString &key, bool value);
    bool setStringList(const QString &key, const QStringList &value);
    bool set(const QString &key, const Json &value);
    bool remove(const QString &key);
    bool clear();

signals:
    void changed(const QString &key);

private:
    bool write(const Json &values);
    // Says why the file cannot be written (once until a write succeeds); answers false.
    bool cannotSave(const QString &reason);

    QString m_filePath;
    Json m_values = Json::object();
    bool m_saidCannotSave = false;
};

} // namespace platform
