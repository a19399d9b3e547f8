#pragma once

#include "platform/registry/service_registry.h"

#include <QObject>
#include <QStringList>

namespace corvanta {

// State of the staff PIN dialog: four digit boxes and an error text. The dialog's keypad
// and the PIN check arrive with the dialog.
class PinEntryController : public QObject, public platform::Lifecycle
{
    Q_OBJECT
    Q_PROPERTY(QStringList pin READ pin NOTIFY pinChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
public:
    static constexpr int kPinLength = 4;

    explicit PinEntryController(QObject *parent = nullptr);

    QStringList pin() const { return m_pin; }
    QString errorText() const { return m_errorText; }

signals:
    void pinChanged();
    void errorTextChanged();

private:
    QStringList m_pin;
    QString m_errorText;
};

} // namespace corvanta
