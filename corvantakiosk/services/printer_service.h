#pragma once

#include <QObject>

namespace corvanta {

class PrinterProvider;

// The printing service's registry entry. Making it looks the printer provider up, so the
// provider must be registered first; it keeps nothing and offers no operation.
class PrinterService : public QObject
{
    Q_OBJECT
public:
    explicit PrinterService(QObject *parent = nullptr);
};

} // namespace corvanta
