#include "platform/async/turns.h"

#include <QCoro/QCoroFuture>
#include <QHash>

namespace platform {

namespace {

// The end of the last turn asked for, by name.
QHash<QString, QFuture<void>> &lastTurns()
{
    static QHash<QString, QFuture<void>> turns;
    return turns;
}

} // namespace

QCoro::Task<std::shared_ptr<Turn>> takeTurn(QString name)
{
    auto turn = std::make_shared<Turn>();
    QFuture<void> before = lastTurns().value(name);
    lastTurns().insert(name, turn->done());
    if (before.isValid() && !before.isFinished())
        co_await before;
    co_return turn;
}

} // namespace platform
