#include "corvantakiosk/common/updater/auto_update_service.h"
#include "corvantakiosk/core/qml_module.h"
#include "platform/engine/engine.h"
#include "platform/navigation/notices.h"
#include "support/quick_items.h"
#include "test_folders.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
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
        useTemporaryAppFolders(m_dir);
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
        corvanta::linkQmlModule();
        m_engine = std::make_unique<platform::Engine>(platform::EngineProject {});
        QVERIFY(m_engine->createView(QSize(800, 600)));
        QQmlComponent component(m_engine->qmlEngine());
        component.setData(
            "import QtQuick\nimport Kiosk.Platform\nItem { anchors.fill: parent; DialogHost {} }",
            QUrl());
        m_root.reset(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(m_root, qPrintable(component.errorString()));
        m_root->setParentItem(m_engine->view()->contentItem());
        m_engine->view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_engine->view()));
    }

    void cleanupTestCase()
    {
        m_root.reset();
        m_engine.reset();
    }

    void downloadingDialogFollowsTheProgress()
    {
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
        QTRY_COMPARE(text("updateProgressText"), QStringLiteral("42%"));
        auto *bar = kiosktest::findItem(dialog, QStringLiteral("updateProgressBar"), true);
        QVERIFY(bar);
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
        const auto watch = connect(&notices, &platform::Notices::dialogClosed, this,
            [&answer](int, const QVariant &result) { answer = result; });
        auto asking = notices.showDialog(
            AutoUpdateService::dialogComponent(), {{"kind", "offer"}, {"version", "1.3.0"}});
        QTRY_VERIFY(findDialog());
        QCOMPARE(text("updateDialogTitle"), QStringLiteral("Update Available"));
        QCOMPARE(text("updateDialogText"), QStringLiteral("Version 1.3.0"));
        auto *accept
            = kiosktest::findItem(findDialog(), QStringLiteral("updateAcceptButton"), true);
        QVERIFY(accept && accept->isVisible());
        QTRY_VERIFY(accept->width() > 0);
        const QPointF centre
            = accept->mapToScene(QPointF(accept->width() / 2, accept->height() / 2));
        QTest::mouseClick(m_engine->view(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QTRY_VERIFY(asking.isReady());
        disconnect(watch);
        QCOMPARE(answer.toString(), QStringLiteral("update"));
        QTRY_VERIFY(!findDialog());
    }

private:
    QQuickItem *findDialog() const
    {
        return kiosktest::findItem(
            m_engine->view()->contentItem(), QStringLiteral("updateDialog"), true);
    }
    QString text(const char *name) const
    {
        QQuickItem *dialog = findDialog();
        auto *item = kiosktest::findItem(dialog, QString::fromLatin1(name), true);
        return item ? item->property("text").toString() : QString();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<platform::Engine> m_engine;
    std::unique_ptr<QQuickItem> m_root;
};

QTEST_MAIN(TestUpdateDialog)
#include "tst_update_dialog.moc"
