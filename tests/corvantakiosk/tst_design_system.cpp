/*
 * Loads QML screens and controls into a window and checks their text, touch targets and disabled
 * look, and checks pairs of theme colours by number without drawing them. The simple screen tests
 * share the one view that initTestCase opens through m_fx. The menu test works differently: it
 * puts a fixed clock, services and preferences in place for its run, then drives the app page by
 * clicks and opens its own fixtures. That shared state belongs to the whole process, so scope
 * guards take the clock and the services away again when the test function ends. Failed checks
 * leave a function by return, which is why the clean-up sits in guards.
 */
#include "corvantakiosk/core/routes/app_routes.h"
#include "corvantakiosk/core/theme/app_theme.h"
#include "corvantakiosk/core/theme/icon_set.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/category_display_controller.h"
#include "corvantakiosk/view_models/menu_locator.h"
#include "corvantakiosk/view_models/menu_view_model.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "corvantakiosk/view_models/settings_controller.h"
#include "corvantakiosk/views/menu/menu_card_actions.h"
#include "corvantakiosk/views/menu/product_card_controller.h"
#include "menu_services_fixture.h"
#include "platform/clock/clock.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/notices.h"
#include "platform/prefs/preferences.h"
#include "support/contrast_check.h"
#include "support/quick_items.h"
#include "support/screen_fixture.h"

#include <QFontInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <optional>

using corvanta::AppTheme;
using corvanta::IconSet;

using kiosktest::checkScreen;
using kiosktest::contrast;
using kiosktest::effectiveOpacity;
using kiosktest::over;

// The theme, the icon set and the shared components as the rebuilt screens use them: readable
// text in the theme's faces, touch targets of at least 48 px, and a clear fall-back for a
// token or icon name that does not exist.
class TestDesignSystem : public QObject
{
    Q_OBJECT

private:
    // A kiosk's portrait screen.
    static constexpr QSize kViewSize {1080, 1920};

    // Declared before m_fx, so it is destroyed after it and the folder outlives the fixture.
    QTemporaryDir m_dir;
    ScreenFixture m_fx;

    // Returns null when the file does not load and also when the window does not come to rest, so
    // a caller's single QVERIFY covers both and nothing is measured during an animation.
    QQuickItem *load(const QString &file)
    {
        QQuickItem *root = m_fx.load(file, kViewSize);
        if (!root || !kiosktest::waitUntilStill(m_fx.window()))
            return nullptr;
        return root;
    }

    // KIOSK_SCREENSHOT_DIR=<folder> saves each screen's picture for a look by eye.
    static void saveScreen(QQuickWindow *window, const QString &name)
    {
        // The folder has to exist already, as saving an image does not create it. The result of
        // save is not looked at, so a picture that cannot be written does not fail the test.
        if (qEnvironmentVariableIsSet("KIOSK_SCREENSHOT_DIR")) {
            window->grabWindow().save(qEnvironmentVariable("KIOSK_SCREENSHOT_DIR")
                + QLatin1Char('/') + name + QStringLiteral(".png"));
        }
    }

private slots:
    void initTestCase()
    {
        // Creating the temporary folder can fail, so this is settled before prepareProcess is
        // given it.
        QVERIFY(m_dir.isValid());
        menufixture::prepareProcess(m_dir);
        QVERIFY(m_fx.openView(kViewSize));
        AppTheme::applyFonts();
    }

    // Runs after the last test function, while the application object still exists, so the view is
    // not left to the destructor of the test object.
    void cleanupTestCase() { m_fx.stop(); }

    void unknownNamesFallBack()
    {
        // Three fall-backs are compared: an unknown token gives back the caller's second argument,
        // here 7, an unknown text style gives the body style, and an unknown icon gives the
        // help_outline glyph.
        const AppTheme &theme = AppTheme::instance();
        QCOMPARE(theme.token(QStringLiteral("textBody")).toInt(), 26);
        QCOMPARE(theme.token(QStringLiteral("noSuchToken"), 7).toInt(), 7);
        QCOMPARE(theme.textStyle(QStringLiteral("noSuchStyle")),
            theme.textStyle(QStringLiteral("body")));
        QVERIFY(IconSet::instance().available());
        QCOMPARE(IconSet::instance().glyph(QStringLiteral("arrow_back")), QString(QChar(0xE5C4)));
        QCOMPARE(IconSet::instance().glyph(QStringLiteral("no_such_icon")),
            IconSet::instance().glyph(QStringLiteral("help_outline")));
        // The comparison above would also hold if both names gave an empty string, so the
        // fall-back glyph must have content too.
        QVERIFY(!IconSet::instance().glyph(QStringLiteral("no_such_icon")).isEmpty());
    }

    void screensUseReadableTextAndLargeTargets_data()
    {
        // The column name and type must match the QFETCH in the test function. The path serves
        // both as the value and as the row's name, so a failure names its screen.
        QTest::addColumn<QString>("file");
        for (const char *file :
            {"common/PinEntryDialog.qml", "common/UpdateDialog.qml", "views/menu/MenuScreen.qml",
                "views/language/LanguageScreen.qml", "views/support/SupportScreen.qml",
                "views/support/AutoSms.qml", "views/internet/InternetStatusScreen.qml",
                "views/order/SeatPickerSheet.qml", "views/menu/CustomizationRepeatDialog.qml",
                "views/menu/ClearCartConfirmationScreen.qml"})
            QTest::newRow(file) << QString::fromLatin1(file);
    }

    void screensUseReadableTextAndLargeTargets()
    {
        QFETCH(QString, file);
        QQuickItem *root = load(file);
        QVERIFY(root);
        // A result of 0 fails, so a screen that yields nothing to check does not pass quietly. A
        // check that fails inside a helper returns from that helper alone, hence the look at
        // currentTestFailed before a picture is saved.
        QVERIFY(checkScreen(root, Qt::white, file) > 0);
        if (QTest::currentTestFailed())
            return;
        // Slashes would turn the name into a path through subfolders. For example,
        // "views/menu/MenuScreen.qml" is saved as "views_menu_MenuScreen.qml.png". The replacement
        // works on a copy because replace changes its string.
        saveScreen(m_fx.window(), QString(file).replace(QLatin1Char('/'), QLatin1Char('_')));
    }

    // Every text colour role against each ground it is drawn on, in both themes where the
    // role follows the theme: 4.5:1 or more. Brand orange stays a fill; text takes accentText.
    void textRolesReadOnTheirGrounds_data()
    {
        QTest::addColumn<QColor>("ink");
        QTest::addColumn<QColor>("ground");
        // The loop takes most colours from the light or dark ThemeData. Those read through this
        // reference, such as accentFillDeep and successFill, come from the live theme and are the
        // same in both passes.
        const auto &theme = AppTheme::instance();
        for (const bool dark : {false, true}) {
            const corvanta::ThemeData t = dark ? AppTheme::darkTheme() : AppTheme::lightTheme();
            const char *mode = dark ? "dark" : "light";
            // Puts the mode in front of the name, giving "light mutedText/card" and "dark
            // mutedText/card", so the two passes make rows that can be told apart and run singly.
            const auto row = [&](const char *name, const QColor &ink, const QColor &ground) {
                QTest::addRow("%s %s", mode, name) << ink << ground;
            };
            row("onSurface/surface", t.onSurface, t.surface);
            row("onBackground/background", t.onBackground, t.background);
            row("onSurface/card", t.onSurface, t.card);
            row("mutedText/card", t.mutedText, t.card);
            row("mutedText/surface", t.mutedText, t.surface);
            row("accentText/card", t.accentText, t.card);
            row("accentText/surface", t.accentText, t.surface);
            row("onAccentFill/accentFill", t.onAccentFill, t.accentFill);
            row("onAccentFill/accentFillDeep", t.onAccentFill, theme.accentFillDeep());
            row("onDisabledFill/disabledFill", t.onDisabledFill, t.disabledFill);
            row("dangerText/card", t.dangerText, t.card);
            row("successText/card", t.successText, t.card);
            row("successText/surface", t.successText, t.surface);
            row("successText/successTint", t.successText, t.successTint);
            row("onSurface/successTint", t.onSurface, t.successTint);
            row("infoText/card", t.infoText, t.card);
            row("onAccentFill/successFill", t.onAccentFill, theme.successFill());
            row("onPrimaryContainer/primaryContainer", t.onPrimaryContainer, t.primaryContainer);
            row("infoNoteText/infoNoteBackground", t.infoNoteText, t.infoNoteBackground);
            row("error/background", t.error, t.background);
        }
        // The menu's own grounds (the menu is drawn light).
        const corvanta::ThemeData t = AppTheme::lightTheme();
        // These rows stand outside the loop because their grounds come from the live theme and are
        // paired with the light ink colours alone.
        QTest::addRow("accentText/menuAccentTint") << t.accentText << theme.menuAccentTint();
        QTest::addRow("accentText/serviceBackground") << t.accentText << theme.serviceBackground();
        QTest::addRow("mutedText/menuPlaceholder") << t.mutedText << theme.menuPlaceholder();
        QTest::addRow("mutedText/serviceBackground") << t.mutedText << theme.serviceBackground();
        QTest::addRow("darkGreyText/serviceBackground")
            << theme.darkGreyText() << theme.serviceBackground();
        QTest::addRow("onError/dangerText (required badge)") << t.onError << t.dangerText;
        // Read the nesting from the inside out: the shade is laid on white first and the pill on
        // that result. Contrast is then taken against the blended colour that lies behind the
        // text, not against a translucent one.
        QTest::addRow("onShade/out-of-stock pill over white")
            << theme.onShade()
            << over(theme.frostedPill(), 1, over(theme.outOfStockShade(), 1, Qt::white));
        QTest::addRow("onShade/scrim over white") << theme.onShade() << over(t.scrim, 1, Qt::white);
    }

    void textRolesReadOnTheirGrounds()
    {
        QFETCH(QColor, ink);
        QFETCH(QColor, ground);
        const double ratio = contrast(ink, ground);
        // The number is rounded to two places for the message while the comparison uses the full
        // value, so a ratio of 4.496 fails with the text "4.50:1". QColor::name() leaves out the
        // alpha part, so a translucent colour is shown as if it were opaque.
        QVERIFY2(ratio >= 4.5,
            qPrintable(QStringLiteral("%1 on %2 reads at %3:1")
                           .arg(ink.name(), ground.name())
                           .arg(ratio, 0, 'f', 2)));
    }

    // A filled button that cannot be pressed: its text reads on its fill, and both are greys
    // (no accent), so it still plainly looks disabled, in both themes.
    void aDisabledButtonReadsAndLooksDisabled()
    {
        QString error;
        // The caller owns the item and it goes at the end of the function. If the QML does not
        // build, the pointer is null and the text in error becomes the failure message.
        const std::unique_ptr<QQuickItem> button = m_fx.overlay(
            "import QtQuick\nimport Corvanta\n"
            "PrimaryButton { enabled: false; text: \"PAY & ORDER NOW\"; iconName: \"payments\" }",
            &error);
        QVERIFY2(button, qPrintable(error));
        // The cast gives null if the control has no item as its background, which is checked
        // before its colour is read.
        const auto *fill = button->property("background").value<QQuickItem *>();
        QVERIFY(fill);
        for (const bool dark : {false, true}) {
            const corvanta::ThemeData t = dark ? AppTheme::darkTheme() : AppTheme::lightTheme();
            // Saturation 0 means that red, green and blue are equal, which is what "a grey"
            // amounts to here. This loop covers the colour values of both themes; the button
            // itself is checked below in the theme now in force.
            QCOMPARE(t.disabledFill.hsvSaturation(), 0);
            QCOMPARE(t.onDisabledFill.hsvSaturation(), 0);
            QVERIFY(contrast(t.onDisabledFill, t.disabledFill) >= 4.5);
        }
        const AppTheme &theme = AppTheme::instance();
        QCOMPARE(button->property("foreground").value<QColor>(), theme.onDisabledFill());
        QCOMPARE(fill->property("color").value<QColor>(), theme.disabledFill());
        // The same button is switched on, which shows that its colours follow the enabled
        // property. They are compared at once without waiting, so a fade from one colour to the
        // other would fail here.
        button->setProperty("enabled", true);
        QCOMPARE(button->property("foreground").value<QColor>(), theme.onAccentFill());
        QCOMPARE(fill->property("color").value<QColor>(), theme.accentFill());
    }

    // The menu of the tests' own outlet (from the fake back-office) and every sheet and
    // dialog it opens, in portrait and landscape and in both category layouts.
    void menuAndItsSheetsReadWell_data()
    {
        // The layout text is handed to setLayout as it stands, and "horizontal" also decides near
        // the end of the test whether the dialog with the categories is opened.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("layout");
        QTest::newRow("portrait, category column") << QSize(1080, 1920) << "vertical";
        QTest::newRow("portrait, category strip") << QSize(1080, 1920) << "horizontal";
        QTest::newRow("landscape, category column") << QSize(1920, 1080) << "vertical";
        QTest::newRow("landscape, category strip") << QSize(1920, 1080) << "horizontal";
    }

    void menuAndItsSheetsReadWell()
    {
        QFETCH(QSize, size);
        QFETCH(QString, layout);
        using namespace corvanta;
        auto &registry = platform::ServiceRegistry::instance();
        // Early afternoon at the outlet (local time): its all-day menu, with every product the
        // sheets need.
        platform::ManualClock clock(QDateTime(QDate(2026, 6, 1), QTime(13, 30)));
        platform::Clock::install(&clock);
        // Clock is given the address of a local object. This guard is declared after the clock, so
        // it runs first and no pointer to a destroyed clock stays installed.
        auto restoreClock = qScopeGuard([] { platform::Clock::install(nullptr); });
        menufixture::OutletCase outlet(m_dir);
        QVERIFY(outlet.begin());
        // Empties what an earlier row of the table may have stored. This comes before
        // saveRestaurantRecord so that it cannot take away what that call saves.
        platform::Preferences::instance().clear();
        QVERIFY(menufixture::saveRestaurantRecord());
        registry.reset();
        outlet.registerServices();
        menufixture::prepareMenu();
        registry.put(std::make_unique<SettingsController>(nullptr), true);
        registry.put(std::make_unique<ServiceSelectionController>(nullptr), true);
        registry.put(std::make_unique<CartController>(nullptr), true);
        // Has to come before the next line, which uses the result of find without a check for
        // null.
        CategoryDisplayController::ensure();
        registry.find<CategoryDisplayController>()->setLayout(layout);
        registry.lazyPut<MenuViewModel>(
            [] { return std::make_unique<MenuViewModel>(nullptr); }, true);
        MenuLocator::instance().registryChanged();
        wireMenuToCart();
        // Runs on failed checks too. Locals are destroyed in reverse order, so the fixture
        // declared further down is gone before the services are dropped, and the outlet and the
        // clock, declared above, go after them.
        auto end = qScopeGuard([&] {
            auto &notices = platform::Notices::instance();
            for (int id : notices.openDialogIds())
                notices.closeDialog(id);
            ProductCardActions::install(nullptr);
            registry.reset();
            MenuLocator::instance().registryChanged();
        });

        MenuViewModel *menu = registry.tryFind<MenuViewModel>();
        QVERIFY(menu);
        // The flags for loading could also be false before a load has begun, so a non-empty
        // product list is required as well. The wait ends with a failure after 15 seconds.
        QVERIFY(QTest::qWaitFor(
            [menu] {
                return menu->windowResolved() && !menu->isLoading() && !menu->isLoadingCategories()
                    && !menu->products().isEmpty();
            },
            15000));
        // Held by pointer because the loop below replaces it for the later sheets. The lambdas
        // capture the pointer variable by reference, so they look in whichever fixture is current.
        auto fx = std::make_unique<ScreenFixture>();
        fx->openApp(QStringLiteral("/menu"), {}, size);
        QQuickWindow *window = fx->window();
        const QColor ground = Qt::white;
        // Polls for up to 5 seconds and gives null on a timeout instead of failing, so the caller
        // can name what was missing or try another item.
        const auto shown = [&](const QString &name) -> QQuickItem * {
            QQuickItem *found = nullptr;
            return QTest::qWaitFor([&] { return (found = fx->item(name, true)) != nullptr; }, 5000)
                ? found
                : nullptr;
        };
        // Waits until `item` has stopped moving and fading (sheets slide and fade in).
        const auto still = [&](QQuickItem *item) {
            // Both conditions are needed: an item can stand still while it is fading, and text
            // measured then would seem paler than it ends up. The limit of 0.999 leaves room for
            // rounding in the opacity value.
            return kiosktest::standsStill(item)
                && QTest::qWaitFor([&] { return effectiveOpacity(item) > 0.999; }, 5000);
        };
        QQuickItem *page = shown(QStringLiteral("MenuScreen"));
        QVERIFY(page);
        // Either item is enough. If the card does not appear, its wait of 5 seconds runs out
        // before the grid is looked for.
        QVERIFY(shown(QStringLiteral("productCard_101")) || shown(QStringLiteral("productGrid")));
        QVERIFY(still(page));
        // The check starts from the window's content item and not from the page, so whatever lies
        // beside the page in the window is covered too.
        QVERIFY(checkScreen(window->contentItem(), ground, QStringLiteral("menu")) > 0);
        if (QTest::currentTestFailed())
            return;

        // Each sheet as a customer opens it: the product's name searched, then the card's
        // control.
        struct Opening
        {
            const char *search;
            const char *product;
            const char *control;
            const char *sheet;
        };
        // The first entry reads: search for "Paneer Tikka", find the card "productCard_101", click
        // "cardPicture" inside it and wait for "ProductDetailsSheet". The product id must also be
        // in the view model's list, and the control and sheet texts are object names in the QML.
        const Opening openings[] = {
            {"Paneer Tikka", "101", "cardPicture", "ProductDetailsSheet"},
            {"Burger Meal", "501", "cardAdd", "comboSheet"},
            {"Margherita", "301", "cardAdd", "customizationSheet"},
            {"Roasted Cashews", "604", "cardAdd", "weightPanel"},
            {"Paneer Butter", "203", "cardAdd", "inventoryErrorDialog"},
        };
        for (const Opening &opening : openings) {
            // Each sheet from a menu page of its own, as a customer who has just arrived.
            if (&opening != openings) {
                // The new fixture is built before the assignment destroys the old one, so both
                // exist for a moment. The first entry skips this and uses the page opened above.
                fx = std::make_unique<ScreenFixture>();
                fx->openApp(QStringLiteral("/menu"), {}, size);
                // The old pointer belonged to the fixture just replaced, so it has to be fetched
                // again before the position test and the screenshot use it.
                window = fx->window();
                QVERIFY(shown(QStringLiteral("MenuScreen")));
            }
            const QString search = QString::fromLatin1(opening.search);
            // The clock above puts the outlet's all-day menu in force, so every product the
            // sheets need has a card.
            const bool inMenu = std::any_of(menu->products().begin(), menu->products().end(),
                [&](const Product &p) { return p.id == QLatin1String(opening.product); });
            // Checked apart from the card, so that a product absent from the menu data is reported
            // differently from a card that does not come into view.
            QVERIFY2(inMenu, opening.product);
            QQuickItem *card = nullptr;
            const bool onShow = QTest::qWaitFor(
                [&] {
                    // The page clears a query left from an earlier page as it
                    // opens; the search is made again until it holds.
                    if (menu->searchQuery() != search)
                        menu->setSearchQuery(search);
                    // An item scrolled out of view still counts as visible, so its centre must
                    // also lie inside the window. In a 1080 by 1920 window, a card centred at
                    // (540, 2100) is passed over, since a click there would miss. If several cards
                    // qualify, the last one is taken.
                    for (QQuickItem *candidate :
                        fx->items(QStringLiteral("productCard_") + opening.product)) {
                        if (candidate->isVisible()
                            && window->contentItem()->contains(candidate->mapToScene(
                                QPointF(candidate->width() / 2, candidate->height() / 2))))
                            card = candidate;
                    }
                    return card != nullptr;
                },
                5000);
            QVERIFY2(onShow, opening.product);
            QVERIFY(still(card));
            // Searched for inside this card, because other cards can hold a control of the same
            // name.
            QQuickItem *control = fx->item(card, QString::fromLatin1(opening.control), true);
            QVERIFY2(control, opening.control);
            fx->click(control);
            QQuickItem *sheet = nullptr;
            sheet = shown(QString::fromLatin1(opening.sheet));
            QVERIFY2(sheet, opening.sheet);
            QVERIFY(still(sheet));
            checkScreen(sheet, ground, QString::fromLatin1(opening.sheet));
            if (QTest::currentTestFailed())
                return;
            saveScreen(window, layout + QLatin1Char('_') + QString::fromLatin1(opening.sheet));
            platform::Notices::instance().closeTop();
            // Gone, with the popup and its barrier, before the next tap.
            QTRY_VERIFY(!fx->item(QString::fromLatin1(opening.sheet), true));
            QTRY_VERIFY(!fx->item(QStringLiteral("dialogBarrier"), true));
        }
        // The filter sheet, and in the strip layout the dialog with every category.
        QStringList more {QStringLiteral("menuFilters")};
        if (layout == QLatin1String("horizontal"))
            more << QStringLiteral("allCategoriesButton");
        // Works on the page left open by the last entry above. as_const keeps the loop from
        // detaching the list.
        for (const QString &control : std::as_const(more)) {
            QQuickItem *button = shown(control);
            QVERIFY2(button, qPrintable(control));
            fx->click(button);
            // Two waits in a row: first for a dialog to be registered with Notices, then for its
            // item to be in the window. A failure shows which of the two did not happen.
            QTRY_VERIFY(!platform::Notices::instance().openDialogIds().isEmpty());
            QQuickItem *sheet = shown(control == QLatin1String("menuFilters")
                    ? QStringLiteral("ProductFiltersSheet")
                    : QStringLiteral("AllCategoriesDialog"));
            QVERIFY(sheet);
            QVERIFY(still(sheet));
            checkScreen(sheet, ground, sheet->objectName());
            if (QTest::currentTestFailed())
                return;
            platform::Notices::instance().closeTop();
            QTRY_VERIFY(platform::Notices::instance().openDialogIds().isEmpty());
            QTRY_VERIFY(!fx->item(QStringLiteral("dialogBarrier"), true));
        }
    }

    void placeholdersLeadBackHome()
    {
        auto &navigator = platform::Navigator::instance();
        // Leaves "/home" as the one route before "/payment" is pushed, so going back has a known
        // place to arrive at. The placeholder is an overlay and not the payment page itself; the
        // navigator's current route is what gets compared.
        navigator.offAllNamed(QStringLiteral("/home"));
        navigator.pushNamed(QStringLiteral("/payment"));
        QString error;
        const auto root
            = m_fx.overlay("import Corvanta\nPlaceholderScreen { screenName: \"LaterScreen\"; "
                           "width: 800; height: 600 }",
                &error);
        QVERIFY2(root, qPrintable(error));
        QQuickItem *back = m_fx.item(root.get(), QStringLiteral("placeholderBackButton"), true);
        QVERIFY(back);
        m_fx.click(back);
        QTRY_COMPARE(navigator.currentRoute(), QStringLiteral("/home"));
    }
};

// Makes an application object with GUI support, which the windows need. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDesignSystem)
#include "tst_design_system.moc"
