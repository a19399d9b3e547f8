#include "corvantakiosk/common/updater/auto_update_service.h"
#include "platform/navigation/notices.h"
#include "support/screen_fixture.h"

#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

using namespace corvanta;

// Stands in for the updater's progress, which only a download moves.
class ProgressSource : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double progress MEMBER m_progress NOTIFY downloadProgress)
public:
    void set(double fraction)
    {
        // Stored before the signal goes out, since bindings read the property again when notified.
        m_progress = fraction;
        emit downloadProgress(fraction);
    }
signals:
    void downloadProgress(double fraction);

private:
    double m_progress = 0.0;
};

// The updater's dialogs drawn by the real dialog host, offscreen.
class TestUpdateDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ScreenFixture::prepareProcess(m_dir);
        QString error;
        m_root = m_fx.overlay(
            "import QtQuick\nimport Kiosk.Platform\nItem { anchors.fill: parent; DialogHost {} }",
            &error);
        QVERIFY2(m_root, qPrintable(error));
    }

    void cleanupTestCase()
    {
        // The overlay belongs to the fixture's view, so it is released before the fixture stops.
        m_root.reset();
        m_fx.stop();
    }

    void downloadingDialogFollowsTheProgress()
    {
        // The dialog holds a plain pointer to this local, which is why the test waits for the
        // dialog to vanish before it returns.
        ProgressSource progress;
        auto &notices = platform::Notices::instance();
        auto shown = notices.showDialog(AutoUpdateService::dialogComponent(),
            {{"kind", "downloading"}, {"updater", QVariant::fromValue<QObject *>(&progress)}},
            false);
        QQuickItem *dialog = nullptr;
        QTRY_VERIFY((dialog = findDialog()));
        QCOMPARE(text("updateDialogTitle"), QStringLiteral("Downloading Update"));
        QCOMPARE(text("updateProgressText"), QStringLiteral("0%"));
        progress.set(0.426);
        // The percentage is cut, not rounded: 42.6 shows as 42%.
        QTRY_COMPARE(text("updateProgressText"), QStringLiteral("42%"));
        auto *bar = m_fx.item(dialog, QStringLiteral("updateProgressBar"), true);
        QVERIFY(bar);
        // The full bar is 300 wide, so 0.426 gives 127.8, compared as 128.
        QTRY_COMPARE(qRound(bar->width()), qRound(300 * 0.426));
        progress.set(1.0);
        QTRY_COMPARE(text("updateProgressText"), QStringLiteral("100%"));
        notices.closeTop();
        QTRY_VERIFY(!findDialog());
    }

    void offerAnswersWithItsButtons()
    {
        auto &notices = platform::Notices::instance();
        QVariant answer;
        // Connected before the dialog is shown, so its closing result cannot be missed.
        const auto watch = connect(&notices, &platform::Notices::dialogClosed, this,
            [&answer](int, const QVariant &result) { answer = result; });
        auto asking = notices.showDialog(
            AutoUpdateService::dialogComponent(), {{"kind", "offer"}, {"version", "1.3.0"}});
        QTRY_VERIFY(findDialog());
        QCOMPARE(text("updateDialogTitle"), QStringLiteral("Update Available"));
        QCOMPARE(text("updateDialogText"), QStringLiteral("Version 1.3.0"));
        auto *accept = m_fx.item(findDialog(), QStringLiteral("updateAcceptButton"), true);
        QVERIFY(accept && accept->isVisible());
        // A button without a width yet has no usable centre to click, so layout is awaited.
        QTRY_VERIFY(accept->width() > 0);
        m_fx.click(accept);
        QTRY_VERIFY(asking.isReady());
        disconnect(watch);
        QCOMPARE(answer.toString(), QStringLiteral("update"));
        QTRY_VERIFY(!findDialog());
    }

private:
    QQuickItem *findDialog() const { return m_fx.item(QStringLiteral("updateDialog"), true); }
    // Looks the dialog up afresh on each call, so QTRY_COMPARE can poll it while the dialog is
    // still appearing; a missing item reads as empty text.
    QString text(const char *name) const
    {
        QQuickItem *dialog = findDialog();
        auto *item = m_fx.item(dialog, QString::fromLatin1(name), true);
        return item ? item->property("text").toString() : QString();
    }

    QTemporaryDir m_dir;
    ScreenFixture m_fx;
    std::unique_ptr<QQuickItem> m_root;
};

QTEST_MAIN(TestUpdateDialog)
#include "tst_update_dialog.moc"
