#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QQueue>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <coroutine>
#include <optional>

namespace platform {

// Short notices (title and message, top or bottom, shown one at a time from a queue),
// dialogs and bottom sheets. Controllers ask for them here; the QML app root renders them
// and reports back when they close.
class Notices : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool noticeVisible READ noticeVisible NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeTitle READ noticeTitle NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeMessage READ noticeMessage NOTIFY noticeChanged)
    Q_PROPERTY(bool noticeAtTop READ noticeAtTop NOTIFY noticeChanged)
    Q_PROPERTY(int noticeDurationMs READ noticeDurationMs NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeKind READ noticeKind NOTIFY noticeChanged)
public:
    enum class Position { Top, Bottom };
    // What a notice tells, shown by its ground: information blue, success green, warning
    // orange, error red; a neutral notice keeps the dark ground.
    enum class Kind { Neutral, Info, Success, Warning, Error };

    static Notices &instance();
    explicit Notices(QObject *parent = nullptr);

    void showNotice(const QString &title, const QString &message, Position position = Position::Top,
        int durationMs = 3000, Kind kind = Kind::Neutral);
    // A notice of a kind at the top of the screen.
    void showNotice(Kind kind, const QString &title, const QString &message, int durationMs = 3000);
    bool noticeVisible() const;
    QString noticeTitle() const;
    QString noticeMessage() const;
    bool noticeAtTop() const;
    int noticeDurationMs() const;
    // "neutral", "info", "success", "warning" or "error" for the shown notice.
    QString noticeKind() const;
    Kind currentKind() const;
    int pendingNotices() const;
    // Called by the app root when the shown notice's time is up (or it was swiped away).
    Q_INVOKABLE void noticeFinished();

    // Opens a dialog (or sheet) built from a QML component with initial properties; the
    // task completes with the value it closes with (an invalid QVariant when dismissed).
    QCoro::Task<QVariant> showDialog(QUrl component, QVariantMap properties = {},
        bool barrierDismissible = true, QColor barrierColor = QColor(0, 0, 0, 138));
    QCoro::Task<QVariant> showBottomSheet(QUrl component, QVariantMap properties = {});
    // Closes the top dialog or sheet with a result.
    Q_INVOKABLE void closeTop(const QVariant &result = {});
    Q_INVOKABLE void closeDialog(int id, const QVariant &result = {});
    int openDialogs() const;
    // Ids of the open dialogs and sheets, oldest first.
    QList<int> openDialogIds() const;

signals:
    void noticeChanged();
    void dialogRequested(int id, const QUrl &component, const QVariantMap &properties,
        bool barrierDismissible, const QColor &barrierColor, bool bottomSheet);
    void dialogClosed(int id, const QVariant &result);

private:
    struct Notice
    {
        QString title;
        QString message;
        Position position = Position::Top;
        int durationMs = 3000;
        Kind kind = Kind::Neutral;
    };

    void showNext();
    QCoro::Task<QVariant> open(QUrl component, QVariantMap properties, bool barrierDismissible,
        QColor barrierColor, bool bottomSheet);

    // Waits for one dialog's closing: resumed once, on the loop after it closed, however many
    // dialogs close before the loop runs again.
    struct ClosingAwaiter
    {
        Notices *notices;
        int id;
        bool await_ready() const { return !notices->m_open.contains(id); }
        void await_suspend(std::coroutine_handle<> waiter)
        {
            notices->m_waiters.insert(id, waiter);
        }
        void await_resume() const { }
    };

    QQueue<Notice> m_pending;
    std::optional<Notice> m_current;
    QTimer m_noticeTimer;
    QList<int> m_open;
    QHash<int, QVariant> m_results;
    QHash<int, std::coroutine_handle<>> m_waiters;
    int m_counter = 0;
};

} // namespace platform
