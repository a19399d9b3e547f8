/*
 * Turns the loosely typed route argument into a BranchModel in two stages: branchMapOf checks the
 * fields and builds a uniform JSON object, then loadBranchDetails feeds that to
 * BranchModel::fromJson. The integer and text readers treat missing and null alike and throw on a
 * wrong kind; the distance reader is more lenient. loadBranchDetails catches what they throw, so
 * the page ends with either a branch or an error message.
 */
#include "corvantakiosk/views/branch/branch_details_controller.h"

#include "corvantakiosk/utils/diagnostics.h"

#include "core_package/json/json_errors.h"

#include <QVariantMap>

#include <stdexcept>

namespace corvanta {

namespace {

using Json = core::json::Json;

// QVariantMap::value gives an invalid variant for a missing key, so a missing field and an
// explicit null take the same path in the readers below.
bool isAbsent(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// Floating-point kinds and bool are left out on purpose of the check: an id of 7.0 makes integerAt
// throw and is not cut down to 7.
bool isInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

QString kindOf(const QVariant &value)
{
    return QString::fromLatin1(value.typeName() ? value.typeName() : "unknown");
}

std::optional<qint64> integerAt(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (isAbsent(value))
        return std::nullopt;
    if (!isInteger(value))
        throw core::json::JsonTypeError(key, QStringLiteral("integer"), kindOf(value));
    return value.toLongLong();
}

QString textAt(const QVariantMap &map, const QString &key, const QString &fallback)
{
    const QVariant value = map.value(key);
    if (isAbsent(value))
        return fallback;
    if (value.typeId() != QMetaType::QString)
        throw core::json::JsonTypeError(key, QStringLiteral("text"), kindOf(value));
    return value.toString();
}

double distanceAt(const QVariantMap &map)
{
    const QVariant value = map.value(QStringLiteral("distance"));
    if (isAbsent(value))
        return 0.0;
    if (isInteger(value) || value.typeId() == QMetaType::Double
        || value.typeId() == QMetaType::Float)
        return value.toDouble();
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double parsed = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw core::json::JsonTypeError(QStringLiteral("distance"),
                QStringLiteral("decimal number"), QStringLiteral("text"));
        return parsed;
    }
    return 0.0;
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

} // namespace

BranchDetailsController::BranchDetailsController(QVariant argument, QObject *parent)
    : QObject(parent)
    , m_argument(std::move(argument))
{ }

void BranchDetailsController::onInit()
{
    loadBranchDetails();
}

std::optional<Json> BranchDetailsController::branchMapOf(const QVariant &argument)
{
    QVariantMap map;
    if (!isAbsent(argument)) {
        if (argument.typeId() != QMetaType::QVariantMap)
            throw std::invalid_argument("the branch argument is not a map");
        map = argument.toMap();
    }
    // "branch_id" is read only when "id" is absent. An "id" of the wrong kind throws at once, even
    // with a usable "branch_id" beside it, and with neither present the other fields are not
    // checked.
    std::optional<qint64> id = integerAt(map, QStringLiteral("id"));
    if (!id)
        id = integerAt(map, QStringLiteral("branch_id"));
    if (!id)
        return std::nullopt;
    const QString name = textAt(map, QStringLiteral("name"), QStringLiteral("Unknown Branch"));
    Json branch = Json::object();
    branch["name"] = utf8(name);
    // The coordinates must arrive as text like the rest: a numeric latitude throws, and that one
    // field rejects the whole branch. Absent fields become empty text.
    for (const char *key :
        {"email", "phone", "latitude", "longitude", "city", "state", "zip_code", "address"})
        branch[key] = utf8(textAt(map, QString::fromLatin1(key), QString()));
    branch["status"] = integerAt(map, QStringLiteral("status")).value_or(0);
    branch["distance"] = distanceAt(map);
    Json ordered = Json::object();
    ordered["id"] = *id;
    for (auto it = branch.begin(); it != branch.end(); ++it)
        ordered[it.key()] = it.value();
    return ordered;
}

void BranchDetailsController::loadBranchDetails()
{
    try {
        const std::optional<Json> map = branchMapOf(m_argument);
        if (map) {
            m_branch = BranchModel::fromJson(*map);
            m_errorMessage.clear();
        } else {
            // Drops the branch of an earlier load, so a branch and an error message are never held
            // together.
            m_branch.reset();
            m_errorMessage = QStringLiteral("No branch ID provided");
        }
    } catch (const std::exception &error) {
        diag(
            QStringLiteral("Branch details could not be read: ") + QString::fromUtf8(error.what()));
        m_branch.reset();
        m_errorMessage = QStringLiteral("Error loading branch details");
    }
    // All three outcomes meet here, so the page leaves its loading state after an error too.
    m_loading = false;
    emit changed();
}

} // namespace corvanta
