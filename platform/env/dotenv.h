#pragma once

#include <QHash>
#include <QString>

#include <optional>
#include <stdexcept>

namespace platform {

class NotInitializedError : public std::runtime_error
{
public:
    NotInitializedError();
};

class DotEnvError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reader of environment files (KEY=value lines, # comments, optional quotes, `export`).
// Until a file has been loaded every read raises NotInitializedError.
class DotEnv
{
public:
    static DotEnv &instance();

    // Throws DotEnvError when the file is missing, unreadable or empty; the reader then
    // stays (or becomes) not loaded.
    void load(const QString &filePath);
    void loadFromString(const QString &text);
    void clear();
    bool isLoaded() const;

    // Raise NotInitializedError when not loaded.
    QString get(const QString &key,
        const std::optional<QString> &fallback
        = {}) const; // throws DotEnvError when absent without fallback
    std::optional<QString> maybeGet(const QString &key) const;
    QHash<QString, QString> values() const;

    static QHash<QString, QString> parse(const QString &text);

private:
    bool m_loaded = false;
    QHash<QString, QString> m_values;
};

} // namespace platform
