/*
 * Queues short notices to show one at a time, and turns dialogs into tasks that finish when the
 * dialog closes. A notice moves from the queue to the current slot, and its timer or the view's
 * report brings on the next. A dialog gets an id, is announced by signal, and its opener sleeps
 * until closeDialog stores a result under that id and wakes it.
 */
#include "platform/navigation/notices.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

namespace platform {

Notices &Notices::instance()
{
    static Notices notices;
    return notices;
}

Notices::Notices(QObject *parent)
    : QObject(parent)
{
    m_noticeTimer.setSingleShot(true);
    connect(&m_noticeTimer, &QTimer::timeout, this, &Notices::noticeFinished);
}

void Notices::showNotice(
    const QString &title, const QString &message, Position position, int durationMs, Kind kind)
{
    // A negative duration becomes 0, so the notice ends on the next pass of the event loop.
    m_pending.enqueue(Notice {title, message, position, qMax(0, durationMs), kind});
    if (!m_current)
        showNext();
}

void Notices::showNotice(Kind kind, const QString &title, const QString &message, int durationMs)
{
    showNotice(title, message, Position::Top, durationMs, kind);
}

void Notices::showNext()
{
    // With the queue empty, the change is signalled only if a notice was on show.
    if (m_pending.isEmpty()) {
        if (m_current) {
            m_current.reset();
            emit noticeChanged();
        }
        return;
    }
    // Set before the signal, because the getters that listeners then read take their values from
    // it.
    m_current = m_pending.dequeue();
    m_noticeTimer.start(m_current->durationMs);
    emit noticeChanged();
}

bool Notices::noticeVisible() const
{
    return m_current.has_value();
}

QString Notices::noticeTitle() const
{
    return m_current ? m_current->title : QString();
}

QString Notices::noticeMessage() const
{
    return m_current ? m_current->message : QString();
}

bool Notices::noticeAtTop() const
{
    return !m_current || m_current->position == Position::Top;
}

int Notices::noticeDurationMs() const
{
    return m_current ? m_current->durationMs : 0;
}

Notices::Kind Notices::currentKind() const
{
    return m_current ? m_current->kind : Kind::Neutral;
}

QString Notices::noticeKind() const
{
    switch (currentKind()) {
    case Kind::Info:
        return QStringLiteral("info");
    case Kind::Success:
        return QStringLiteral("success");
    case Kind::Warning:
        return QStringLiteral("warning");
    case Kind::Error:
        return QStringLiteral("error");
    case Kind::Neutral:
        break;
    }
    return QStringLiteral("neutral");
}

int Notices::pendingNotices() const
{
    return int(m_pending.size());
}

void Notices::noticeFinished()
{
    // Reached from the timer and from the view, which may end a notice early.
    m_noticeTimer.stop();
    if (!m_current)
        return;
    showNext();
}

QCoro::Task<QVariant> Notices::showDialog(
    QUrl component, QVariantMap properties, bool barrierDismissible, QColor barrierColor)
{
    return open(
        std::move(component), std::move(properties), barrierDismissible, barrierColor, false);
}

QCoro::Task<QVariant> Notices::showBottomSheet(QUrl component, QVariantMap properties)
{
    return open(std::move(component), std::move(properties), true, QColor(0, 0, 0, 138), true);
}

QCoro::Task<QVariant> Notices::open(QUrl component, QVariantMap properties, bool barrierDismissible,
    QColor barrierColor, bool bottomSheet)
{
    const int id = ++m_counter;
    // Listed before the request goes out, so a slot that closes the dialog at once finds its id;
    // the awaiter then sees it gone and does not suspend.
    m_open.append(id);
    emit dialogRequested(id, component, properties, barrierDismissible, barrierColor, bottomSheet);
    QPointer<Notices> self(this);
    // The view may close the dialog while it is being opened; its result is kept for us.
    co_await ClosingAwaiter {this, id};
    // Taking the result also removes it from the store; if this object died during the wait, the
    // answer is an invalid QVariant.
    co_return self ? self->m_results.take(id) : QVariant();
}

void Notices::closeTop(const QVariant &result)
{
    if (!m_open.isEmpty())
        closeDialog(m_open.last(), result);
}

void Notices::closeDialog(int id, const QVariant &result)
{
    // An unknown or already closed id ends here, so the first result stands. With 1 and 2 open,
    // closeTop closes 2.
    if (!m_open.removeOne(id))
        return;
    m_results.insert(id, result);
    if (const auto waiter = m_waiters.take(id)) {
        // The opener goes on once this closing has been announced to everyone.
        QMetaObject::invokeMethod(
            this, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
    emit dialogClosed(id, result);
}

int Notices::openDialogs() const
{
    return int(m_open.size());
}

QList<int> Notices::openDialogIds() const
{
    return m_open;
}

} // namespace platform
