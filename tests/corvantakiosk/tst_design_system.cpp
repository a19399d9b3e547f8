#include "corvantakiosk/core/routes/app_routes.h"
#include "corvantakiosk/core/theme/app_theme.h"
#include "corvantakiosk/core/theme/icon_set.h"
#include "platform/navigation/navigator.h"
#include "support/quick_items.h"
#include "support/screen_fixture.h"

#include <QFontInfo>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

using corvanta::AppTheme;
using corvanta::IconSet;

// The theme, the icon set and the shared components as the rebuilt screens use them: readable
// text in the theme's faces, touch targets of at least 48 px, and a clear fall-back for a
// token or icon name that does not exist.
class TestDesignSystem : public QObject
{
    Q_OBJECT

private:
    // A kiosk's portrait screen.
    static constexpr QSize kViewSize {1080, 1920};

    QTemporaryDir m_dir;
    ScreenFixture m_fx;

    QQuickItem *load(const QString &file)
    {
        QQuickItem *root = m_fx.load(file, kViewSize);
        if (!root || !kiosktest::waitUntilStill(m_fx.window()))
            return nullptr;
        return root;
    }

    static void collect(QQuickItem *from, QList<QQuickItem *> &items)
    {
        if (!from->isVisible())
            return;
        items << from;
        for (QQuickItem *child : from->childItems())
            collect(child, items);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ScreenFixture::prepareProcess(m_dir);
        QVERIFY(m_fx.openView(kViewSize));
        platform::Navigator::instance().setRoutes(corvanta::AppRoutes::pages());
        AppTheme::applyFonts();
    }

    void cleanupTestCase() { m_fx.stop(); }

    void unknownNamesFallBack()
    {
        const AppTheme &theme = AppTheme::instance();
        QCOMPARE(theme.token(QStringLiteral("textBody")).toInt(), 26);
        QCOMPARE(theme.token(QStringLiteral("noSuchToken"), 7).toInt(), 7);
        QCOMPARE(theme.textStyle(QStringLiteral("noSuchStyle")),
            theme.textStyle(QStringLiteral("body")));
        QVERIFY(IconSet::instance().available());
        QCOMPARE(IconSet::instance().glyph(QStringLiteral("arrow_back")), QString(QChar(0xE5C4)));
        QCOMPARE(IconSet::instance().glyph(QStringLiteral("no_such_icon")),
            IconSet::instance().glyph(QStringLiteral("help_outline")));
        QVERIFY(!IconSet::instance().glyph(QStringLiteral("no_such_icon")).isEmpty());
    }

    void screensUseReadableTextAndLargeTargets_data()
    {
        QTest::addColumn<QString>("file");
        for (const char *file :
            {"common/PinEntryDialog.qml", "common/UpdateDialog.qml", "views/menu/MenuScreen.qml",
                "views/language/LanguageScreen.qml", "views/support/SupportScreen.qml",
                "views/support/AutoSms.qml", "views/internet/InternetStatusScreen.qml"})
            QTest::newRow(file) << QString::fromLatin1(file);
    }

    void screensUseReadableTextAndLargeTargets()
    {
        QFETCH(QString, file);
        QQuickItem *root = load(file);
        QVERIFY(root);
        QList<QQuickItem *> items;
        collect(root, items);
        int texts = 0;
        for (QQuickItem *item : std::as_const(items)) {
            const QString name = item->objectName();
            if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty()) {
                const QFont font = item->property("font").value<QFont>();
                const int pixels
                    = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * 96 / 72);
                QVERIFY2(
                    pixels >= AppTheme::instance().token(QStringLiteral("textCaption")).toInt(),
                    qPrintable(item->property("text").toString()));
                // The face the theme names is the one drawn: no fall-back to another face.
                QCOMPARE(QFontInfo(font).family(), font.family());
                ++texts;
            }
            const bool control = item->inherits("QQuickAbstractButton")
                || (item->inherits("QQuickMouseArea") && item->isEnabled());
            if (control) {
                QVERIFY2(item->width() >= 48 && item->height() >= 48,
                    qPrintable(
                        name + QStringLiteral(" %1x%2").arg(item->width()).arg(item->height())));
            }
        }
        QVERIFY(texts > 0);
        // KIOSK_SCREENSHOT_DIR=<folder> saves each screen's picture for a look by eye.
        if (qEnvironmentVariableIsSet("KIOSK_SCREENSHOT_DIR")) {
            m_fx.window()->grabWindow().save(qEnvironmentVariable("KIOSK_SCREENSHOT_DIR")
                + QLatin1Char('/') + QString(file).replace(QLatin1Char('/'), QLatin1Char('_'))
                + QStringLiteral(".png"));
        }
    }

    void placeholdersLeadBackHome()
    {
        auto &navigator = platform::Navigator::instance();
        navigator.offAllNamed(QStringLiteral("/home"));
        navigator.pushNamed(QStringLiteral("/payment"));
        QQuickItem *root = load(QStringLiteral("views/order/PaymentScreen.qml"));
        QVERIFY(root);
        QQuickItem *back = m_fx.item(root, QStringLiteral("placeholderBackButton"), true);
        QVERIFY(back);
        m_fx.click(back);
        QTRY_COMPARE(navigator.currentRoute(), QStringLiteral("/home"));
    }
};

QTEST_MAIN(TestDesignSystem)
#include "tst_design_system.moc"
