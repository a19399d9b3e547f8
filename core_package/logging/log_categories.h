#pragma once

#include <QLoggingCategory>

// One logging category per area of the kiosk. Console lines name their area, and
// QT_LOGGING_RULES turns an area's lines on or off (for example "kiosk.mqtt.debug=false").
namespace core {

Q_DECLARE_LOGGING_CATEGORY(lcKiosk) // "kiosk": a line of no particular area
Q_DECLARE_LOGGING_CATEGORY(lcStartup) // start-up routine, registry set-up, application root
Q_DECLARE_LOGGING_CATEGORY(lcConfig) // configuration, secure storage, store information
Q_DECLARE_LOGGING_CATEGORY(lcRecords) // records and their JSON forms
Q_DECLARE_LOGGING_CATEGORY(lcStore) // the local store of the menu
Q_DECLARE_LOGGING_CATEGORY(lcSync) // background sync with the back-office
Q_DECLARE_LOGGING_CATEGORY(lcNetwork) // reachability and internet status
Q_DECLARE_LOGGING_CATEGORY(lcApi) // REST client and the requests built on it
Q_DECLARE_LOGGING_CATEGORY(lcMqtt) // payment-event broker client
Q_DECLARE_LOGGING_CATEGORY(lcPrinting) // printers, receipts, kitchen tickets
Q_DECLARE_LOGGING_CATEGORY(lcUi) // screens and their controllers
Q_DECLARE_LOGGING_CATEGORY(lcUpdater) // update checks and installs
Q_DECLARE_LOGGING_CATEGORY(lcLog) // the application log and its upload
Q_DECLARE_LOGGING_CATEGORY(lcLogFile) // the entries of the application log file itself
Q_DECLARE_LOGGING_CATEGORY(lcPlatform) // platform stand-ins, host and engine

// The area of a line that names none: the one of the source file it was written from (its
// path as the compiler or the QML engine gives it). Unknown files give lcKiosk.
const QLoggingCategory &areaOfSourceFile(const char *file);

} // namespace core
