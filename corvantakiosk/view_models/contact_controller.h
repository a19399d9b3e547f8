#pragma once

#include "platform/registry/service_registry.h"

#include <QObject>
#include <QString>

namespace corvanta {

// The customer's mobile number as typed on the contact entry, and the message shown under
// it.
class ContactController : public QObject, public platform::Lifecycle
{
    Q_OBJECT
    Q_PROPERTY(
        QString mobileNumber READ mobileNumber WRITE setMobileNumber NOTIFY mobileNumberChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
public:
    explicit ContactController(QObject *parent = nullptr);

    QString mobileNumber() const { return m_mobileNumber; }
    void setMobileNumber(const QString &text);
    QString message() const { return m_message; }

signals:
    void mobileNumberChanged();
    void messageChanged();

private:
    QString m_mobileNumber;
    QString m_message;
};

} // namespace corvanta
