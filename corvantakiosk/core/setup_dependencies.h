#pragma once

#include <QCoro/QCoroTask>

namespace corvanta {

class IdleTimeManager;
class InternetService;

// Creates the services and controllers of the whole application once, in dependency
// order, and registers them in the service registry; wires the log uploader to the store
// record. Raises the first error that any step raises (start-up then ends with exit code 1).
QCoro::Task<> setupDependencies();

// An order left alone past the idle limit, or cut off by a lost connection, is thrown away
// (OrderSession::abandon, in the background).
void abandonOrderWhenIdle(IdleTimeManager &idle);
void abandonOrderWhenOffline(InternetService &internet);

} // namespace corvanta
