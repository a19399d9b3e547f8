#pragma once

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QString>

#include <memory>

namespace platform {

// A call's turn on a shared thing (a file, named by its path): the next call's turn begins when
// this one is let go.
class Turn
{
public:
    Turn() { m_done.start(); }
    ~Turn() { m_done.finish(); }
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;

    QFuture<void> done() { return m_done.future(); }

private:
    QPromise<void> m_done;
};

// Waits until every turn asked for earlier on `name`, in this process, has been let go; calls
// on one name take turns in the order they asked. Event-loop thread only.
QCoro::Task<std::shared_ptr<Turn>> takeTurn(QString name);

} // namespace platform
