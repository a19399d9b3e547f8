#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/category_display_controller.h"
#include "corvantakiosk/view_models/menu_locator.h"
#include "corvantakiosk/view_models/menu_view_model.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "corvantakiosk/views/menu/menu_card_actions.h"
#include "corvantakiosk/views/menu/menu_page_controller.h"
#include "corvantakiosk/views/menu/product_card_controller.h"
#include "menu_services_fixture.h"
#include "platform/navigation/notices.h"
#include "platform/prefs/preferences.h"
#include "support/quick_items.h"
#include "support/screen_fixture.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

using namespace corvanta;

// Text entry by touch on the real QML offscreen, with the process typing on Qt Virtual Keyboard
// as the kiosk does where the platform has no touch keyboard: the menu's search field brings
// the letters keyboard docked at the bottom, its keys type into the search, and a telephone
// field low on a page gets the telephone pad with the page moved up above it.
class TestTouchKeyboard : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<menufixture::OutletCase> m_case;
    std::unique_ptr<ScreenFixture> m_fx;

    static platform::ServiceRegistry &registry() { return platform::ServiceRegistry::instance(); }
    MenuViewModel *menu() { return registry().tryFind<MenuViewModel>(); }

    QQuickItem *shown(const QString &name)
    {
        QQuickItem *found = nullptr;
        return QTest::qWaitFor([&] { return (found = m_fx->item(name, true)) != nullptr; }, 5000)
            ? found
            : nullptr;
    }

    // An item's own rectangle in the window (a text field's bounding rectangle is its text's).
    static QRectF sceneRect(QQuickItem *item)
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }

    // The item stays where it is for a few frames (pages slide in, the keyboard slides up).
    static bool stopsMoving(QQuickItem *item) { return kiosktest::standsStill(item, 3); }

    // The keyboard, shown and docked: full height in the window, its bottom edge on the
    // window's.
    QQuickItem *dockedKeyboard()
    {
        QQuickItem *panel = shown(QStringLiteral("touchKeyboard"));
        if (!panel || !QTest::qWaitFor([panel] { return panel->property("active").toBool(); })
            || !stopsMoving(panel))
            return nullptr;
        return panel;
    }

    QString layoutType(QQuickItem *panel) const
    {
        auto *keyboard = panel->property("keyboard").value<QObject *>();
        return keyboard ? keyboard->property("layoutType").toString() : QString();
    }

    // The key of the keyboard that types `text`.
    static QQuickItem *key(QQuickItem *from, const QString &text)
    {
        if (from->isVisible() && from->property("text").toString() == text
            && QByteArray(from->metaObject()->className()).contains("Key"))
            return from;
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *found = key(child, text))
                return found;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        menufixture::prepareProcess(m_dir);
    }

    void init()
    {
        m_case = std::make_unique<menufixture::OutletCase>(m_dir);
        QVERIFY(m_case->begin());
        platform::Preferences::instance().clear();
        QVERIFY(menufixture::saveRestaurantRecord());
        registry().reset();
        m_case->registerServices();
        menufixture::prepareMenu();
        registry().put(std::make_unique<SettingsController>(nullptr), true);
        registry().put(std::make_unique<ServiceSelectionController>(nullptr), true);
        registry().put(std::make_unique<CartController>(nullptr), true);
        CategoryDisplayController::ensure();
        registry().lazyPut<MenuViewModel>(
            [] { return std::make_unique<MenuViewModel>(nullptr); }, true);
        MenuLocator::instance().registryChanged();
        wireMenuToCart();
        m_fx = std::make_unique<ScreenFixture>();
    }

    void cleanup()
    {
        QGuiApplication::inputMethod()->hide();
        m_fx.reset();
        ProductCardActions::install(nullptr);
        registry().reset();
        MenuLocator::instance().registryChanged();
        m_case.reset();
    }

    void searchFieldTypesOnTheLettersKeyboard()
    {
        const QSize size(1920, 1080);
        MenuViewModel *model = menu();
        QVERIFY(model);
        QVERIFY(QTest::qWaitFor(
            [model] { return model->windowResolved() && !model->products().isEmpty(); }, 15000));
        m_fx->openApp(QStringLiteral("/menu"), {}, size);
        QQuickItem *field = shown(QStringLiteral("menuSearchField"));
        QVERIFY(field);
        QVERIFY(stopsMoving(field));
        // Nothing to type in yet: no keyboard.
        QVERIFY(!m_fx->item(QStringLiteral("touchKeyboard"), true));

        m_fx->click(field);
        QQuickItem *panel = dockedKeyboard();
        QVERIFY(panel);
        QCOMPARE(layoutType(panel), QStringLiteral("main"));
        const QRectF keyboard = sceneRect(panel);
        QCOMPARE(keyboard.bottom(), qreal(size.height()));
        QVERIFY(keyboard.left() >= 0 && keyboard.right() <= size.width());
        QVERIFY(keyboard.height() < size.height() / 2);
        // The field at the top stays where it was, clear of the keyboard.
        QVERIFY(sceneRect(field).bottom() < keyboard.top());
        QCOMPARE(m_fx->item(QStringLiteral("myApp"))
                     ->findChild<QObject *>(QStringLiteral("keyboardLift"))
                     ->property("y")
                     .toReal(),
            0.0);

        // Its keys type into the search.
        for (const char *letter : {"p", "a"}) {
            QQuickItem *button = key(panel, QString::fromLatin1(letter));
            QVERIFY2(button, letter);
            m_fx->click(button);
        }
        QTRY_COMPARE(model->searchQuery(), QStringLiteral("pa"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("pa"));

        // Typing over, it slides away again.
        QGuiApplication::inputMethod()->hide();
        QTRY_VERIFY(!panel->isVisible());
    }

    // A telephone field low on the page: the telephone pad, with the page moved up so that
    // the field stays in sight above it.
    void lowTelephoneFieldMovesUpAboveThePad()
    {
        const QSize size(1920, 1080);
        m_fx->openApp(QStringLiteral("/menu"), {}, size);
        QQuickItem *page = shown(QStringLiteral("MenuScreen"));
        QVERIFY(page);
        QVERIFY(stopsMoving(page));
        QQmlComponent component(m_fx->engine->qmlEngine());
        component.setData("import QtQuick\nimport QtQuick.Controls\n"
                          "TextField { objectName: \"phoneField\"; width: 400; height: 60;"
                          " inputMethodHints: Qt.ImhDialableCharactersOnly }",
            QUrl());
        std::unique_ptr<QQuickItem> field(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(field, qPrintable(component.errorString()));
        field->setParentItem(page);
        field->setPosition(QPointF(100, size.height() - 100));

        m_fx->click(field.get());
        QQuickItem *panel = dockedKeyboard();
        QVERIFY(panel);
        QCOMPARE(layoutType(panel), QStringLiteral("dialpad"));
        QVERIFY(stopsMoving(field.get()));
        QVERIFY(sceneRect(field.get()).bottom() <= sceneRect(panel).top());
        QVERIFY(sceneRect(field.get()).top() > 0);

        // With the keyboard gone the page is back in place.
        QGuiApplication::inputMethod()->hide();
        QTRY_VERIFY(!panel->isVisible());
        QVERIFY(stopsMoving(field.get()));
        QCOMPARE(sceneRect(field.get()).top(), qreal(size.height() - 100));
    }
    // A field low in a bottom sheet (the coupon entry, say): the sheet stands above the
    // keyboard while it is shown, and goes back down when it is gone.
    void fieldInASheetStaysAboveTheKeyboard()
    {
        const QSize size(1920, 1080);
        m_fx->openApp(QStringLiteral("/menu"), {}, size);
        QQuickItem *page = shown(QStringLiteral("MenuScreen"));
        QVERIFY(page);
        QVERIFY(stopsMoving(page));
        const QString path = m_dir.filePath(QStringLiteral("field_sheet.qml"));
        QSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nimport QtQuick.Controls\n"
                   "Item { implicitWidth: 1920; implicitHeight: 240\n"
                   "  TextField { objectName: \"sheetField\"; x: 100; y: 160; width: 400;"
                   " height: 60 } }\n");
        QVERIFY(file.commit());
        auto sheet = platform::Notices::instance().showBottomSheet(QUrl::fromLocalFile(path));
        QQuickItem *field = shown(QStringLiteral("sheetField"));
        QVERIFY(field);
        QVERIFY(stopsMoving(field));
        const qreal restingTop = sceneRect(field).top();
        QVERIFY(sceneRect(field).bottom() <= size.height());

        m_fx->click(field);
        QQuickItem *panel = dockedKeyboard();
        QVERIFY(panel);
        QVERIFY(stopsMoving(field));
        QVERIFY(sceneRect(field).bottom() <= sceneRect(panel).top());
        QVERIFY(sceneRect(field).top() > 0);

        QGuiApplication::inputMethod()->hide();
        QTRY_VERIFY(!panel->isVisible());
        QVERIFY(stopsMoving(field));
        QCOMPARE(sceneRect(field).top(), restingTop);
        platform::Notices::instance().closeTop();
    }
};

int main(int argc, char **argv)
{
    // The input method is chosen when the application object is made.
    qputenv("QT_IM_MODULE", "qtvirtualkeyboard");
    qputenv("QT_VIRTUALKEYBOARD_DESKTOP_DISABLE", "1");
    QGuiApplication app(argc, argv);
    TestTouchKeyboard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_touch_keyboard.moc"
