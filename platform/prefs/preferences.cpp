/*
 * Keeps settings as one JSON object in memory, backed by a file. Reads are answered from memory
 * and give no value when the key is missing or holds another type. A change builds the next
 * object, writes the whole file, and only then replaces the object in memory and emits changed(),
 * so neither memory nor listeners run ahead of the disk. A failed save returns false and leaves
 * the old values in force.
 */
#include "platform/prefs/preferences.h"

#include "platform/folders/app_folders.h"

#include "kioskjson/json_text.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace platform {

QString Preferences::fileName()
{
    return QStringLiteral("shared_preferences.json");
}

QString Preferences::defaultFilePath()
{
    return QDir(AppFolders::applicationSupport()).filePath(fileName());
}

// Built on the first call, which also settles the path and reads the file; later calls return the
// same object.
Preferences &Preferences::instance()
{
    static Preferences preferences(defaultFilePath());
    return preferences;
}

Preferences::Preferences(QString filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
{
    reload();
}

QString Preferences::filePath() const
{
    return m_filePath;
}

void Preferences::reload()
{
    // Emptied first, so each early return below leaves a valid empty object and not the old
    // values. Reloading emits no changed().
    m_values = Json::object();
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Preferences: cannot read" << m_filePath << "-"
                             << file.errorString();
        return;
    }
    const QByteArray text = file.readAll();
    // A blank file counts as an empty store, without the warning that broken JSON gets.
    if (text.trimmed().isEmpty())
        return;
    // The values are never echoed: the store holds device settings that may be private.
    std::optional<Json> parsed
        = core::json::readJsonText(std::string_view(text.constData(), std::size_t(text.size())));
    if (!parsed || !parsed->is_object()) {
        qWarning().noquote() << "Preferences:" << m_filePath
                             << "does not hold a JSON object; starting empty";
        return;
    }
    m_values = std::move(*parsed);
}

bool Preferences::contains(const QString &key) const
{
    return m_values.contains(key.toStdString());
}

QStringList Preferences::keys() const
{
    QStringList result;
    for (const auto &item : m_values.items())
        result << QString::fromStdString(item.key());
    return result;
}

std::optional<Preferences::Json> Preferences::get(const QString &key) const
{
    auto it = m_values.find(key.toStdString());
    if (it == m_values.end())
        return std::nullopt;
    // A copy, so what the caller holds is not affected by later changes to the store.
    return *it;
}

std::optional<QString> Preferences::getString(const QString &key) const
{
    auto value = get(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

// A number written as 3.0 is floating-point and gives nothing here, while getDouble() accepts both
// 3 and 3.0.
std::optional<qint64> Preferences::getInt(const QString &key) const
{
    auto value = get(key);
    if (!value || !value->is_number_integer())
        return std::nullopt;
    // The JSON library stores a non-negative whole number it parses as unsigned, so 42 from the
    // file takes this branch and -42 the next one.
    if (value->is_number_unsigned())
        return qint64(value->get<quint64>());
    return value->get<qint64>();
}

std::optional<double> Preferences::getDouble(const QString &key) const
{
    // A whole number is a valid double too (a hand-written file may say 3 for 3.0).
    auto value = get(key);
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

std::optional<bool> Preferences::getBool(const QString &key) const
{
    auto value = get(key);
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

std::optional<QStringList> Preferences::getStringList(const QString &key) const
{
    auto value = get(key);
    if (!value || !value->is_array())
        return std::nullopt;
    QStringList list;
    for (const auto &item : *value) {
        // One item of another type voids the whole list: ["a", 1] gives no value, whereas [] gives
        // an empty list.
        if (!item.is_string())
            return std::nullopt;
        list << QString::fromStdString(item.get<std::string>());
    }
    return list;
}

bool Preferences::setString(const QString &key, const QString &value)
{
    return set(key, Json(value.toStdString()));
}

bool Preferences::setInt(const QString &key, qint64 value)
{
    return set(key, Json(value));
}

bool Preferences::setDouble(const QString &key, double value)
{
    return set(key, Json(value));
}

bool Preferences::setBool(const QString &key, bool value)
{
    return set(key, Json(value));
}

bool Preferences::setStringList(const QString &key, const QStringList &value)
{
    Json array = Json::array();
    for (const QString &item : value)
        array.push_back(item.toStdString());
    return set(key, array);
}

bool Preferences::set(const QString &key, const Json &value)
{
    // The same value again changes nothing: the file is not written (each write waits for the
    // disk) unless it has gone from under us.
    if (const auto held = m_values.find(key.toStdString());
        held != m_values.end() && *held == value && QFileInfo::exists(m_filePath))
        return true;
    // The change is made on a copy, so a failed write leaves m_values as it was.
    Json next = m_values;
    next[key.toStdString()] = value;
    if (!write(next))
        return false;
    m_values = std::move(next);
    // Emitted after the swap, so a listener that reads the key gets the new value.
    emit changed(key);
    return true;
}

bool Preferences::remove(const QString &key)
{
    // A key that is already absent counts as success, with no write and no signal.
    if (!contains(key))
        return true;
    Json next = m_values;
    next.erase(key.toStdString());
    if (!write(next))
        return false;
    m_values = std::move(next);
    emit changed(key);
    return true;
}

bool Preferences::clear()
{
    // The names are collected while the store still has them, for the signals below. When the
    // first signal goes out, all the keys are already gone.
    const QStringList removed = keys();
    if (!write(Json::object()))
        return false;
    m_values = Json::object();
    for (const QString &key : removed)
        emit changed(key);
    return true;
}

// Saves the object it is given and leaves m_values alone; the caller swaps that in once this
// returns true.
bool Preferences::write(const Json &values)
{
    const QFileInfo info(m_filePath);
    if (info.isDir())
        return cannotSave(QStringLiteral("a folder is in the file's place"));
    if (!QDir().mkpath(info.absolutePath()))
        return cannotSave(QStringLiteral("its folder cannot be made"));
    // QSaveFile fills a temporary file and puts it in place at commit(), so a failure before then
    // leaves the previous file whole.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return cannotSave(file.errorString());
    // Compact output, without indentation. Text that is not valid UTF-8 gets replacement
    // characters, where the library's default would be to throw.
    const std::string text = values.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return cannotSave(reason);
    }
    if (!file.commit())
        return cannotSave(file.errorString());
    // A good save re-arms the warning, so a later failure is logged again.
    m_saidCannotSave = false;
    return true;
}

// Returns false in every case, so write() can report and fail in one statement.
bool Preferences::cannotSave(const QString &reason)
{
    // Said once, not at every change: the kiosk goes on with what it has.
    if (!m_saidCannotSave) {
        qWarning().noquote() << "Preferences cannot be saved:" << m_filePath << "-" << reason
                             << "- the kiosk keeps running on its current settings";
        m_saidCannotSave = true;
    }
    return false;
}

} // namespace platform
