/*
 * Writes one line to Qt's info log, without quotation marks or escapes.
 */
#include "corvantakiosk/services/records_diag.h"

#include <QDebug>

void recordsDiag(const QString &line)
{
    qInfo().noquote() << line;
}
