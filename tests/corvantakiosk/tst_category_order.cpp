/*
 * Checks that a category order arranged on the kiosk reaches the preferences and the menu, first
 * through CategoryOrderEditor alone and then by touch on the settings page. Moves change the
 * editor's own list; saving passes that list on, after which MenuViewModel shows it behind its "0"
 * entry, while a reset is written without a save. An editor takes its categories when it is
 * constructed, so loadedMenu has to succeed before one is created, except where an empty editor is
 * wanted. Each test starts with cleared preferences and newly registered controllers.
 */
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/category_display_controller.h"
#include "corvantakiosk/view_models/menu_locator.h"
#include "corvantakiosk/view_models/menu_view_model.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "corvantakiosk/view_models/settings_controller.h"
#include "corvantakiosk/views/settings/category_order_editor.h"
#include "menu_services_fixture.h"
#include "platform/navigation/notices.h"
#include "platform/prefs/preferences.h"
#include "support/screen_fixture.h"

#include <QAbstractItemModelTester>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace corvanta;

namespace {

// The fixture outlet's categories in the back-office's order.
const QStringList kSent {"1", "2", "3", "4", "5", "6", "7", "8"};

QStringList idsOf(const QList<Category> &categories)
{
    QStringList ids;
    for (const Category &category : categories)
        ids << category.id;
    return ids;
}

// Tells two states apart that would otherwise both look empty: the marker means that the key does
// not exist, while an empty list means that a reset has been stored.
QStringList storedOrder()
{
    return platform::Preferences::instance()
        .getStringList(QString::fromLatin1(CategoryDisplayController::kOrderKey))
        .value_or(QStringList {QStringLiteral("<nothing stored>")});
}

} // namespace

// The "Category Layout" page and its order editor: the moves, the forms by screen size, saving
// and resetting with the menu following, against the fake back-office's outlet; then the page
// and the editor on the real QML offscreen, driven by touch.
class TestCategoryOrder : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<menufixture::OutletCase> m_case;
    std::unique_ptr<ScreenFixture> m_fx;

    static platform::ServiceRegistry &registry() { return platform::ServiceRegistry::instance(); }

    // Waits up to 15 seconds for the outlet's categories and returns null on timeout, so callers
    // verify the result. More than one entry is required because "All Items" alone does not show
    // that the back-office's categories have arrived.
    static MenuViewModel *loadedMenu()
    {
        MenuViewModel *menu = MenuLocator::instance().menu();
        const bool loaded = QTest::qWaitFor(
            [menu] { return !menu->isLoadingCategories() && menu->categories().size() > 1; },
            15000);
        return loaded ? menu : nullptr;
    }

    // The menu's categories as it shows them, "All Items" first.
    static QStringList shownByMenu()
    {
        MenuViewModel *menu = registry().tryFind<MenuViewModel>();
        return menu ? idsOf(menu->categories()) : QStringList();
    }

    QQuickItem *shown(const QString &name)
    {
        QQuickItem *found = nullptr;
        return QTest::qWaitFor([&] { return (found = m_fx->item(name, true)) != nullptr; }, 5000)
            ? found
            : nullptr;
    }

    // A finger on the item's centre, lifted again.
    bool touch(const QString &name)
    {
        // The window must be still before the centre is worked out, because the point is computed
        // once and the finger would miss an item that is still moving.
        QQuickItem *target = shown(name);
        if (!target || !kiosktest::waitUntilStill(m_fx->window()))
            return false;
        const QPoint at
            = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QPointingDevice *finger = QTest::createTouchDevice();
        // Each touchEvent statement sends its event when the temporary sequence is destroyed at
        // the semicolon, so press and release arrive as two separate events. The effect is not
        // waited for, which is why callers poll afterwards.
        QTest::touchEvent(m_fx->window(), finger).press(0, at);
        QTest::touchEvent(m_fx->window(), finger).release(0, at);
        return true;
    }

    // The ids in the editor's list, top first.
    static QStringList editorIds(CategoryOrderEditor &editor) { return editor.categories()->ids(); }

    // The app root on the settings' "Category Layout" page, in a window of `size`.
    bool openPage(QSize size)
    {
        // The window's size decides which form the editor takes later, so it has to be chosen
        // here, before the editor is opened.
        m_fx->openApp(QStringLiteral("/settings"), {}, size);
        return touch(QStringLiteral("settingsEntry_categoryLayout"))
            && shown(QStringLiteral("CategoryLayoutSettings"));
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
        // Removes the previous controllers before the new services are registered, so the ones
        // made below meet the new outlet.
        registry().reset();
        m_case->registerServices();
        menufixture::prepareMenu();
        registry().put(std::make_unique<SettingsController>(nullptr), true);
        registry().put(std::make_unique<ServiceSelectionController>(nullptr), true);
        registry().put(std::make_unique<CartController>(nullptr), true);
        CategoryDisplayController::ensure();
        // Registered as a factory and not as an object, so the menu can be built later, when the
        // controllers above are in place.
        registry().lazyPut<MenuViewModel>(
            [] { return std::make_unique<MenuViewModel>(nullptr); }, true);
        // The locator holds its own view of the registry and has to be told about the new
        // registration. cleanup calls it again after the reset, so that it does not go on offering
        // a menu that is gone.
        MenuLocator::instance().registryChanged();
        m_fx = std::make_unique<ScreenFixture>();
    }

    void cleanup()
    {
        // The screen is taken down while the controllers its QML uses still exist, and the outlet
        // goes last because the controllers talk to it.
        m_fx.reset();
        registry().reset();
        MenuLocator::instance().registryChanged();
        m_case.reset();
    }

    // Without a window ----------------------------------------------------------------------

    // A drop counts the slots before the dragged row is taken out.
    void reorderByDrop_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QStringList>("expected");
        // Slot 4 lies after the fourth row. Once row 1 has been taken out, the rows behind it move
        // up by one, so "2" lands at index 3, between "4" and "5".
        QTest::newRow("second after the fourth")
            << 1 << 4 << QStringList {"1", "3", "4", "2", "5", "6", "7", "8"};
        QTest::newRow("fourth before the first")
            << 3 << 0 << QStringList {"4", "1", "2", "3", "5", "6", "7", "8"};
        QTest::newRow("first after the last")
            << 0 << 8 << QStringList {"2", "3", "4", "5", "6", "7", "8", "1"};
        // Slots 2 and 3 are the two edges of row 2, and dropping on either leaves the order as it
        // was. With eight rows, the slots run from 0 to 8 and the rows from 0 to 7; whatever lies
        // outside is ignored.
        QTest::newRow("into its own slot") << 2 << 2 << kSent;
        QTest::newRow("into the slot after itself") << 2 << 3 << kSent;
        QTest::newRow("from outside the list") << 8 << 0 << kSent;
        QTest::newRow("into a slot past the end") << 0 << 12 << kSent;
    }

    void reorderByDrop()
    {
        QFETCH(int, from);
        QFETCH(int, slot);
        QFETCH(QStringList, expected);
        QVERIFY(loadedMenu());
        CategoryOrderEditor editor;
        // Watches the model's signals and indexes during the move and reports a broken model
        // contract as a test failure, even where the final order is right.
        QAbstractItemModelTester tester(
            editor.categories(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(editorIds(editor), kSent);
        editor._onReorder(from, slot);
        QCOMPARE(editorIds(editor), expected);
        // Every row shows its own position.
        for (int row = 0; row < editor.categories()->rowCount(); ++row) {
            QCOMPARE(editor.categories()->index(row).data(CategoryOrderModel::PositionRole).toInt(),
                row + 1);
        }
        // A move stays in the editor: without a save the preferences do not even contain the key.
        QCOMPARE(storedOrder(), QStringList {QStringLiteral("<nothing stored>")});
    }

    void moveToTop_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("the first stays") << 0 << kSent;
        QTest::newRow("the fifth") << 4 << QStringList {"5", "1", "2", "3", "4", "6", "7", "8"};
        QTest::newRow("the last") << 7 << QStringList {"8", "1", "2", "3", "4", "5", "6", "7"};
    }

    void moveToTop()
    {
        QFETCH(int, index);
        QFETCH(QStringList, expected);
        QVERIFY(loadedMenu());
        CategoryOrderEditor editor;
        // Counts the moves announced to the views. A row that is already on top must announce
        // none, and another must announce exactly one.
        QSignalSpy moved(editor.categories(), &QAbstractItemModel::rowsMoved);
        editor._moveToTop(index);
        QCOMPARE(editorIds(editor), expected);
        QCOMPARE(moved.size(), index == 0 ? 0 : 1);
    }

    void formBySize_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<QSize>("dialog");
        // One pixel below 820 wide or 600 high is enough for the full-screen form. In that case
        // the dialog size is left empty, because the test does not ask for it.
        QTest::newRow("narrow") << QSize(819, 1000) << true << QSize();
        QTest::newRow("short") << QSize(1000, 599) << true << QSize();
        // The expected dialog is the screen less 48 in both directions, at most 1040 by 720. So
        // 820 by 600 gives 772 by 552, and 1080 by 1920 gives 1032 by 720, where just the height
        // is capped.
        QTest::newRow("smallest dialog") << QSize(820, 600) << false << QSize(772, 552);
        QTest::newRow("portrait kiosk") << QSize(1080, 1920) << false << QSize(1032, 720);
        QTest::newRow("landscape kiosk") << QSize(1920, 1080) << false << QSize(1040, 720);
    }

    void formBySize()
    {
        QFETCH(QSize, screen);
        QFETCH(bool, fullScreen);
        QFETCH(QSize, dialog);
        QCOMPARE(CategoryOrderEditor::usesFullScreenForm(screen), fullScreen);
        if (!fullScreen)
            QCOMPARE(CategoryOrderEditor::dialogSize(screen), dialog);
    }

    // "All Items" is neither listed nor stored; a save without a move stores the whole order,
    // and the menu follows a saved order at once.
    void saveStoresTheWholeOrderAndTheMenuFollows()
    {
        MenuViewModel *menu = loadedMenu();
        QVERIFY(menu);
        QCOMPARE(shownByMenu(), QStringList {"0"} + kSent);
        CategoryLayoutPage page;
        QCOMPARE(page.orderStatus(), QStringLiteral("Using the admin panel order"));
        // Attached before the first save, so that the later count proves a single change of the
        // status text.
        QSignalSpy status(&page, &CategoryLayoutPage::orderStatusChanged);

        CategoryOrderEditor unmoved;
        QVERIFY(!editorIds(unmoved).contains(QStringLiteral("0")));
        QSignalSpy closing(&unmoved, &CategoryOrderEditor::closeRequested);
        unmoved._save();
        // The editor asks to be closed and leaves the closing to its owner, so the object can
        // still be read after the save.
        QCOMPARE(closing.size(), 1);
        QCOMPARE(storedOrder(), kSent);
        QCOMPARE(page.orderStatus(), QStringLiteral("Custom order saved on this kiosk"));
        QCOMPARE(status.size(), 1);

        CategoryOrderEditor editor;
        // Worked through: moving index 6 to the top gives 7, 1, 2, 3, 4, 5, 6, 8. Then row 1,
        // which is "1", drops into slot 4 behind "3" and gives 7, 2, 3, 1, 4, 5, 6, 8.
        editor._moveToTop(6); // Drinks
        editor._onReorder(1, 4); // Starters after Pizzas
        editor._save();
        const QStringList arranged {"7", "2", "3", "1", "4", "5", "6", "8"};
        QCOMPARE(storedOrder(), arranged);
        QCOMPARE(shownByMenu(), QStringList {"0"} + arranged);
        // The menu page's own list follows too (after the special groups, whenever they came).
        const int firstCategory = int(menu->specialGroupCategories().size()) + 1;
        // The index skips the special groups and one further row: with two groups, the first
        // arranged category is read at index 3.
        QCOMPARE(menu->categoryModel()->index(firstCategory, 0).data(Qt::UserRole + 1).toString(),
            QStringLiteral("7"));
        // An editor opened now lists the saved order.
        CategoryOrderEditor reopened;
        QCOMPARE(editorIds(reopened), arranged);
    }

    // A reset is stored at once and reloads the back-office's order; the editor stays, and
    // closing it afterwards brings nothing back.
    void resetStoresAtOnceAndCancelKeepsIt()
    {
        QVERIFY(loadedMenu());
        // A partial order that includes "0": the listed categories come first in the menu, and the
        // editor leaves "0" out and begins with "5".
        CategoryDisplayController::ensure()->saveOrder({"0", "5", "3"});
        QCOMPARE(shownByMenu().mid(0, 3), QStringList({"0", "5", "3"}));
        CategoryOrderEditor editor;
        QCOMPARE(editorIds(editor).mid(0, 2), QStringList({"5", "3"}));
        QSignalSpy closing(&editor, &CategoryOrderEditor::closeRequested);
        // This unsaved move is there to be discarded; after the reset the list must match the
        // back-office's order without a trace of it.
        editor._moveToTop(7);
        editor._reset();
        QCOMPARE(closing.size(), 0);
        // The reset leaves an empty list under the key and does not remove it. The page treats
        // that empty list as no custom order, as its status text below shows.
        QCOMPARE(storedOrder(), QStringList());
        QCOMPARE(editorIds(editor), kSent);
        QCOMPARE(shownByMenu(), QStringList {"0"} + kSent);
        CategoryLayoutPage page;
        QCOMPARE(page.orderStatus(), QStringLiteral("Using the admin panel order"));
    }

    // Opened before the menu has any categories: nothing to arrange or save, and it stays so
    // when they arrive; "Reset" still clears a stored order.
    void emptyUntilOpenedAgain()
    {
        CategoryDisplayController::ensure()->saveOrder({"4", "2"});
        // Constructed before the menu has loaded, so it has nothing to list. It does not follow
        // the menu afterwards, which is why a second editor is needed to see the categories.
        CategoryOrderEditor editor;
        QVERIFY(editor.empty());
        QVERIFY(!editor.canSave());
        QVERIFY(loadedMenu());
        QVERIFY(editor.empty());
        editor._reset();
        QCOMPARE(storedOrder(), QStringList());
        CategoryOrderEditor reopened;
        QVERIFY(!reopened.empty());
        QVERIFY(reopened.canSave());
    }

    // On screen --------------------------------------------------------------------------------

    // A large screen gets the dialog form: a tap outside leaves it open; a row dragged by its
    // handle and "Save order" reorder the menu; the layout cards switch at once.
    void dialogFormByTouch()
    {
        QVERIFY(loadedMenu());
        // Above both limits, so the dialog form is used: 1280 less 48 and 1000 less 48 exceed the
        // maximum, which leaves 1040 by 720.
        QVERIFY(openPage(QSize(1280, 1000)));
        QCOMPARE(shown(QStringLiteral("orderStatus"))->property("text").toString(),
            QStringLiteral("Using the admin panel order"));

        QVERIFY(touch(QStringLiteral("layoutOption_horizontal")));
        QTRY_VERIFY(CategoryDisplayController::ensure()->isHorizontal());
        QVERIFY(shown(QStringLiteral("layoutOption_horizontal"))->property("selected").toBool());
        QVERIFY(
            !m_fx->item(QStringLiteral("layoutOption_vertical"))->property("selected").toBool());

        QVERIFY(touch(QStringLiteral("arrangeCategories")));
        QQuickItem *editor = shown(QStringLiteral("CategoryOrderEditor"));
        QVERIFY(editor);
        QVERIFY(kiosktest::waitUntilStill(m_fx->window()));
        QCOMPARE(editor->size(), QSizeF(1040, 720));
        QVERIFY(!m_fx->item(QStringLiteral("editorSegments"), true));
        QVERIFY(shown(QStringLiteral("previewStrip")));
        // Searched without asking for visibility: a row for "All Items" must not exist at all, not
        // even hidden.
        QVERIFY(!m_fx->item(QStringLiteral("kiosk-cat-order-0")));
        QVERIFY(!m_fx->item(QStringLiteral("moveToTop_1"))->isEnabled());

        // A tap beside the dialog does not close it.
        QPointingDevice *finger = QTest::createTouchDevice();
        QTest::touchEvent(m_fx->window(), finger).press(0, QPoint(10, 10));
        QTest::touchEvent(m_fx->window(), finger).release(0, QPoint(10, 10));
        QVERIFY(kiosktest::waitUntilStill(m_fx->window()));
        // Counts the open dialogs after the window has come to rest, so a dialog that was still
        // fading out would not be mistaken for one that stays.
        QCOMPARE(platform::Notices::instance().openDialogs(), 1);

        // Starters (the first row) dragged by its handle to below Pizzas (the third).
        QQuickItem *handle = shown(QStringLiteral("dragHandle_1"));
        QQuickItem *row = shown(QStringLiteral("kiosk-cat-order-1"));
        QVERIFY(handle && row);
        QQuickItem *next = shown(QStringLiteral("kiosk-cat-order-2"));
        QVERIFY(next);
        // The distance between two neighbouring rows, including the gap between them, measured so
        // that the drag does not depend on a fixed row height.
        const qreal pitch = next->y() - row->y();
        QPoint at
            = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        QTest::touchEvent(m_fx->window(), finger).press(0, at);
        // Eight steps of a quarter row add up to two rows, which carries the first row below the
        // third. Moving in small steps, with a frame after each, lets the list recognise the drag
        // and follow it as it would a real finger.
        for (int step = 1; step <= 8; ++step) {
            QTest::touchEvent(m_fx->window(), finger)
                .move(0, at + QPoint(0, int(step * pitch / 4)));
            kiosktest::nextFrame(m_fx->window());
        }
        QTest::touchEvent(m_fx->window(), finger).release(0, at + QPoint(0, int(2 * pitch)));
        QVERIFY(kiosktest::waitUntilStill(m_fx->window()));
        // Dropping the row has changed the editor's list, now 2, 3, 1, 4 and so on, but nothing is
        // stored before the save.
        QCOMPARE(storedOrder(), QStringList {QStringLiteral("<nothing stored>")});

        // The button's name carries the category's id and not its row. Moving "5" to the top of 2,
        // 3, 1, 4, 5, 6, 7, 8 gives the arranged order below.
        QVERIFY(touch(QStringLiteral("moveToTop_5")));
        QVERIFY(touch(QStringLiteral("editorSave")));
        QTRY_COMPARE(platform::Notices::instance().openDialogs(), 0);
        const QStringList arranged {"5", "2", "3", "1", "4", "6", "7", "8"};
        QCOMPARE(storedOrder(), arranged);
        QCOMPARE(shownByMenu(), QStringList {"0"} + arranged);
        QTRY_COMPARE(shown(QStringLiteral("orderStatus"))->property("text").toString(),
            QStringLiteral("Custom order saved on this kiosk"));
    }

    // A small screen gets the full-screen form with "Arrange" and "Preview"; "Cancel" stores
    // nothing.
    void fullScreenFormByTouch()
    {
        QVERIFY(loadedMenu());
        // 800 is below the 820 that the dialog needs, so the editor fills the window although its
        // height would be enough.
        QVERIFY(openPage(QSize(800, 1280)));
        QVERIFY(touch(QStringLiteral("arrangeCategories")));
        QQuickItem *editor = shown(QStringLiteral("CategoryOrderEditor"));
        QVERIFY(editor);
        QVERIFY(kiosktest::waitUntilStill(m_fx->window()));
        QCOMPARE(editor->size(), QSizeF(800, 1280));
        QVERIFY(shown(QStringLiteral("categoryOrderList")));
        QVERIFY(!m_fx->item(QStringLiteral("categoryPreviews"), true));
        // The two segments share the space, so choosing one must hide the other; the checks before
        // and after this tap cover both directions.
        QVERIFY(touch(QStringLiteral("segmentPreview")));
        QVERIFY(shown(QStringLiteral("categoryPreviews")));
        QVERIFY(!m_fx->item(QStringLiteral("categoryOrderList"), true));
        QVERIFY(touch(QStringLiteral("segmentArrange")));
        // A real change is made before cancelling, otherwise an untouched order would prove
        // nothing. It needs the "Arrange" segment, because the list with the buttons is hidden
        // under "Preview".
        QVERIFY(touch(QStringLiteral("moveToTop_5")));
        QVERIFY(touch(QStringLiteral("editorCancel")));
        QTRY_COMPARE(platform::Notices::instance().openDialogs(), 0);
        // The marker shows that cancelling wrote nothing at all, not even an empty list as a reset
        // would.
        QCOMPARE(storedOrder(), QStringList {QStringLiteral("<nothing stored>")});
        QCOMPARE(shownByMenu(), QStringList {"0"} + kSent);
    }
};

QTEST_MAIN(TestCategoryOrder)
#include "tst_category_order.moc"
