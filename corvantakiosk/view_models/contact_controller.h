#pragma once

#include "platform/registry/service_registry.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace corvanta {

// The customer's mobile number as typed on the contact entry (the text of the number field,
// unchanged: no length limit or filter while typing), and the message shown under it. One
// permanent instance holds the number for the whole order: the payment panel checks the text
// as typed, the order body and the e-bill offer read the trimmed number, and the clearing
// after each order empties it.
class ContactController : public QObject, public platform::Lifecycle
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(
        QString mobileNumber READ mobileNumber WRITE setMobileNumber NOTIFY mobileNumberChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
public:
    // The parent is required: a default-constructible class would be made anew by the QML
    // engine instead of taken from create().
    explicit ContactController(QObject *parent);

    // QML's singleton: the registered instance.
    static ContactController *create(QQmlEngine *, QJSEngine *);

    QString mobileNumber() const { return m_mobileNumber; }
    void setMobileNumber(const QString &text);
    QString message() const { return m_message; }

    // The number trimmed of surrounding blanks; none when that is empty.
    std::optional<QString> trimmedNumber() const;
    // Empties the number (the clearing after an order).
    Q_INVOKABLE void clear();

signals:
    void mobileNumberChanged();
    void messageChanged();

private:
    QString m_mobileNumber;
    QString m_message;
};

} // namespace corvanta
