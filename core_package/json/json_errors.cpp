/*
 * Builds the messages of the two JSON error types and keeps their parts, so that an error can be
 * worded again under an enclosing key.
 */
#include "core_package/json/json_errors.h"

namespace core::json {

namespace {

std::string typeMessage(const QString &field, const QString &expected, const QString &got)
{
    if (got == QLatin1String("absent"))
        return QStringLiteral("type error: \"%1\" is required (%2)")
            .arg(field, expected)
            .toStdString();
    // The three texts go in with one arg call, so a "%1" inside a field name is not replaced in
    // turn.
    return QStringLiteral("type error: \"%1\" expected %2, got %3")
        .arg(field, expected, got)
        .toStdString();
}

} // namespace

// The base class is initialised first, so the message is made before the texts are moved into the
// members.
JsonTypeError::JsonTypeError(QString field, QString expected, QString got)
    : std::runtime_error(typeMessage(field, expected, got))
    , m_field(std::move(field))
    , m_expected(std::move(expected))
    , m_got(std::move(got))
{ }

// Returns a new error and leaves this one as it was; calls can be chained, one for each enclosing
// key.
JsonTypeError JsonTypeError::under(const QString &parent) const
{
    return JsonTypeError(parent + QLatin1Char('.') + m_field, m_expected, m_got);
}

JsonFormatError::JsonFormatError(QString what, QString input)
    : std::runtime_error(QStringLiteral("format error: %1").arg(what).toStdString())
    , m_input(std::move(input))
{ }

} // namespace core::json
