#pragma once

#include "platform/registry/service_registry.h"

#include <QObject>
#include <QString>

namespace corvanta {

// A registry entry that holds the last scanned code for screens that read one.
class BarcodeController : public QObject, public platform::Lifecycle
{
    Q_OBJECT
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
public:
    explicit BarcodeController(QObject *parent = nullptr);

    QString code() const { return m_code; }
    void setCode(const QString &code);

signals:
    void codeChanged();

private:
    QString m_code;
};

} // namespace corvanta
