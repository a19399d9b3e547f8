#pragma once

#include <QString>

#include <stdexcept>

namespace core::json {

// A JSON value of the wrong kind where a record takes it unchanged, or a required key that is
// missing. The record's fromJson fails as a whole with this error; its caller decides.
class JsonTypeError : public std::runtime_error
{
public:
    // field: the key (or dotted path) read; expected/got: kind names such as "text" or "integer".
    JsonTypeError(QString field, QString expected, QString got);

    const QString &field() const { return m_field; }
    const QString &expected() const { return m_expected; }
    const QString &got() const { return m_got; }

    // The same error reported under an enclosing key: "device" + "id" gives "device.id".
    JsonTypeError under(const QString &parent) const;

private:
    QString m_field;
    QString m_expected;
    QString m_got;
};

// A text that must follow a grammar (JSON text, an ISO 8601 date-time, a number) does not.
class JsonFormatError : public std::runtime_error
{
public:
    JsonFormatError(QString what, QString input);

    const QString &input() const { return m_input; }

private:
    QString m_input;
};

} // namespace core::json
