#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/category_display_controller.h"
#include "corvantakiosk/view_models/menu_locator.h"
#include "corvantakiosk/view_models/menu_view_model.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "corvantakiosk/views/menu/menu_card_actions.h"
#include "corvantakiosk/views/menu/menu_grid_model.h"
#include "corvantakiosk/views/menu/menu_page_controller.h"
#include "corvantakiosk/views/menu/product_card_controller.h"
#include "menu_services_fixture.h"
#include "platform/prefs/preferences.h"
#include "support/screen_fixture.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <utility>

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

QStringList modelIds(const QAbstractItemModel &model)
{
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list << model.index(row, 0).data(MenuProductModel::ProductIdRole).toString();
    return list;
}

} // namespace

// The menu page on the real QML offscreen, against the fake back-office serving the sample
// outlet: categories, sub-categories, search, filters, the strip and its dialog, and a card's
// add reaching the cart bar.
class TestMenuScreen : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<menufixture::OutletCase> m_case;
    std::unique_ptr<ScreenFixture> m_fx;

    static platform::ServiceRegistry &registry() { return platform::ServiceRegistry::instance(); }
    MenuViewModel *menu() { return registry().tryFind<MenuViewModel>(); }
    CartController *cart() { return registry().find<CartController>(); }

    static bool settled(MenuViewModel *menu)
    {
        return QTest::qWaitFor(
            [menu] {
                return menu->windowResolved() && !menu->isLoading() && !menu->isLoadingCategories()
                    && !menu->products().isEmpty() && !menu->categories().isEmpty();
            },
            15000);
    }

    QQuickItem *shown(const QString &name)
    {
        QQuickItem *found = nullptr;
        return QTest::qWaitFor([&] { return (found = m_fx->item(name, true)) != nullptr; }, 5000)
            ? found
            : nullptr;
    }

    // Taps the visible item `name` once it is there and no longer moving (pages and sheets
    // slide in, so a touch during their entry can land beside the target).
    bool tap(const QString &name)
    {
        QQuickItem *target = shown(name);
        if (!target)
            return false;
        const auto centre = [&] {
            return target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        };
        QPointF last = centre();
        const bool settled = QTest::qWaitFor(
            [&] {
                QTest::qWait(50);
                const QPointF now = centre();
                return std::exchange(last, now) == now;
            },
            5000);
        if (!settled)
            return false;
        m_fx->click(target);
        return true;
    }

    // The card on show for a product (the grid keeps cards it may reuse out of sight).
    QQuickItem *cardOnShow(const QString &productId)
    {
        const QRectF window(QPointF(0, 0), m_fx->window()->size());
        QQuickItem *found = nullptr;
        const bool ok = QTest::qWaitFor(
            [&] {
                for (QQuickItem *card : m_fx->items(QStringLiteral("productCard_") + productId)) {
                    const QRectF at = card->mapRectToScene(card->boundingRect());
                    if (card->isVisible() && window.contains(at.center()))
                        found = card;
                }
                return found != nullptr;
            },
            5000);
        return ok ? found : nullptr;
    }

    // Types `text` into the item that has the focus, one key at a time.
    void type(const QString &text)
    {
        for (const QChar letter : text)
            QTest::keyClick(m_fx->window(), letter.toLatin1());
    }

    QString textOf(const QString &name)
    {
        QQuickItem *item = shown(name);
        return item ? item->property("text").toString() : QStringLiteral("<none: %1>").arg(name);
    }

    // The app root on the menu page (its dialogs and sheets need the root), with the menu
    // loaded.
    QQuickItem *openMenu()
    {
        MenuViewModel *model = menu();
        if (!model || !settled(model))
            return nullptr;
        // A portrait kiosk: every category in the column is within reach.
        m_fx->openApp(QStringLiteral("/menu"), {}, QSize(1080, 1920));
        return shown(QStringLiteral("MenuScreen"));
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
        m_fx.reset();
        ProductCardActions::install(nullptr);
        registry().reset();
        MenuLocator::instance().registryChanged();
        m_case.reset();
    }

    // The vertical layout: categories and sub-categories narrow the grid, every keystroke
    // searches, a chip filters at once, and a card's add reaches the bar.
    void browseSearchFilterAndAdd()
    {
        QVERIFY(openMenu());
        MenuViewModel *model = menu();
        QVERIFY(shown(QStringLiteral("CategoriesScreen")));
        QVERIFY(shown(QStringLiteral("categoryEntry_0")));
        QVERIFY(shown(QStringLiteral("categoryEntry_1")));
        // The grid shows the first products as cards.
        QVERIFY(model->productModel()->count() > 0);
        QVERIFY(shown(QStringLiteral("productCard_") + modelIds(*model->productModel()).first()));
        QVERIFY(!m_fx->item(QStringLiteral("SubCategoryPanel"), true));

        // A category with sub-categories brings the panel; one of them narrows the grid.
        QVERIFY(tap(QStringLiteral("categoryEntry_1")));
        QTRY_COMPARE(model->selectedCategoryId(), QStringLiteral("1"));
        QVERIFY(shown(QStringLiteral("SubCategoryPanel")));
        QVERIFY(tap(QStringLiteral("subCategory_11")));
        QTRY_COMPARE(model->selectedSubCategoryId(), QStringLiteral("11"));
        QTRY_VERIFY(!modelIds(*model->productModel()).contains(QStringLiteral("101")));
        QVERIFY(modelIds(*model->productModel()).contains(QStringLiteral("103")));
        QVERIFY(tap(QStringLiteral("subCategory_all")));
        QTRY_COMPARE(model->selectedSubCategoryId(), QString());
        // A category without sub-categories leaves the grid the whole width.
        QVERIFY(tap(QStringLiteral("categoryEntry_3")));
        QTRY_COMPARE(model->selectedCategoryId(), QStringLiteral("3"));
        QTRY_VERIFY(!m_fx->item(QStringLiteral("SubCategoryPanel"), true));
        QVERIFY(tap(QStringLiteral("categoryEntry_0")));
        QTRY_COMPARE(model->selectedCategoryId(), QStringLiteral("0"));

        // Every keystroke searches; a search without a match says so.
        QVERIFY(tap(QStringLiteral("menuSearchField")));
        type(QStringLiteral("pa"));
        QTRY_COMPARE(model->searchQuery(), QStringLiteral("pa"));
        type(QStringLiteral("n"));
        QTRY_COMPARE(model->searchQuery(), QStringLiteral("pan"));
        QTRY_VERIFY(modelIds(*model->productModel()).contains(QStringLiteral("101")));
        QVERIFY(!modelIds(*model->productModel()).contains(QStringLiteral("102")));
        type(QStringLiteral("zz"));
        QTRY_COMPARE(textOf(QStringLiteral("productsEmpty")),
            QStringLiteral("No products found matching \"panzz\""));
        // The clear button empties the field and the query.
        QVERIFY(tap(QStringLiteral("menuSearchClear")));
        QTRY_COMPARE(model->searchQuery(), QString());
        QCOMPARE(
            m_fx->item(QStringLiteral("menuSearchField"))->property("text").toString(), QString());
        QVERIFY(shown(QStringLiteral("productCard_") + modelIds(*model->productModel()).first()));

        // The filter sheet: a chip filters at once and the button counts it.
        QCOMPARE(textOf(QStringLiteral("menuFiltersLabel")), QStringLiteral("FILTERS"));
        QVERIFY(tap(QStringLiteral("menuFilters")));
        QVERIFY(tap(QStringLiteral("filterChip_veg_veg")));
        QTRY_VERIFY(model->vegOnly());
        QTRY_COMPARE(textOf(QStringLiteral("menuFiltersLabel")), QStringLiteral("FILTERS (1)"));
        QTRY_VERIFY(!modelIds(*model->productModel()).contains(QStringLiteral("102")));
        QVERIFY(tap(QStringLiteral("filtersApply")));
        QTRY_VERIFY(!m_fx->item(QStringLiteral("ProductFiltersSheet"), true));
        QVERIFY(model->vegOnly());

        // A search left in force is emptied by an add, the field with it; the card then shows
        // the quantity and the bar the count. The product: a vegetarian one that is added at
        // once (nothing to choose, stock not tracked).
        const Product *plain = nullptr;
        for (const Product &product : model->products()) {
            if (product.isVegetarian() && !product.isCustomizable() && !product.isCombo
                && !product.weightConfig && product.trackInventory == false) {
                plain = &product;
                break;
            }
        }
        QVERIFY(plain);
        const QString plainId = plain->id;
        QVERIFY(tap(QStringLiteral("menuSearchField")));
        type(plain->name.left(5).toLower());
        QTRY_COMPARE(model->searchQuery(), plain->name.left(5).toLower());
        QQuickItem *card = cardOnShow(plainId);
        QVERIFY(card);
        QQuickItem *add = m_fx->item(card, QStringLiteral("cardAdd"), true);
        QVERIFY(add);
        m_fx->click(add);
        QTRY_COMPARE(cart()->totalQuantity(), 1);
        QTRY_COMPARE(model->searchQuery(), QString());
        QTRY_COMPARE(
            m_fx->item(QStringLiteral("menuSearchField"))->property("text").toString(), QString());
        QTRY_VERIFY(textOf(QStringLiteral("cartSummary")).startsWith(QStringLiteral("1 items")));
        card = cardOnShow(plainId);
        QVERIFY(card);
        QTRY_COMPARE(m_fx->item(card, QStringLiteral("cardQuantity"), true)->property("text"),
            QVariant(QStringLiteral("1")));
        m_fx->click(m_fx->item(card, QStringLiteral("cardPlus"), true));
        QTRY_COMPARE(cart()->totalQuantity(), 2);
        QTRY_VERIFY(textOf(QStringLiteral("cartSummary")).startsWith(QStringLiteral("2 items")));
    }

    // The horizontal layout: the strip, "All (n)" and its dialog, and the reveal of the chosen
    // card after the next frame.
    void stripAndAllCategories()
    {
        CategoryDisplayController::ensure()->setLayout(QStringLiteral("horizontal"));
        QVERIFY(openMenu());
        MenuViewModel *model = menu();
        QVERIFY(shown(QStringLiteral("CategoriesHorizontalStrip")));
        QVERIFY(!m_fx->item(QStringLiteral("CategoriesScreen"), true));
        const int entries = model->categoryModel()->count();
        QVERIFY(entries > 3);
        QCOMPARE(
            textOf(QStringLiteral("allCategoriesLabel")), QStringLiteral("All (%1)").arg(entries));

        // Closing the dialog without a choice changes nothing.
        QVERIFY(tap(QStringLiteral("allCategoriesButton")));
        QVERIFY(shown(QStringLiteral("AllCategoriesDialog")));
        // A category without a picture ("Fresh Market") lines up with those with one.
        QQuickItem *nameOnly = shown(QStringLiteral("allCategoriesCard_6"));
        QQuickItem *withPicture = shown(QStringLiteral("allCategoriesCard_1"));
        QVERIFY(nameOnly && withPicture);
        QVERIFY(!nameOnly->property("hasPicture").toBool());
        QTRY_COMPARE(nameOnly->height(), withPicture->height());
        QVERIFY(tap(QStringLiteral("allCategoriesClose")));
        QTRY_VERIFY(!m_fx->item(QStringLiteral("AllCategoriesDialog"), true));
        QCOMPARE(model->selectedCategoryId(), QStringLiteral("0"));

        // A choice selects the category and brings its card into the middle of the strip.
        const QString last = model->categoryModel()
                                 ->index(entries - 1, 0)
                                 .data(MenuEntryModel::EntryIdRole)
                                 .toString();
        QVERIFY(tap(QStringLiteral("allCategoriesButton")));
        QVERIFY(tap(QStringLiteral("allCategoriesCard_") + last));
        QTRY_VERIFY(!m_fx->item(QStringLiteral("AllCategoriesDialog"), true));
        QTRY_COMPARE(model->selectedCategoryId(), last);
        QQuickItem *strip = shown(QStringLiteral("categoryStrip"));
        QVERIFY(strip);
        if (strip->property("contentWidth").toReal() > strip->width())
            QTRY_VERIFY(strip->property("contentX").toReal() > 0);

        // Switching the layout takes the strip away.
        CategoryDisplayController::ensure()->setLayout(QStringLiteral("vertical"));
        QTRY_VERIFY(shown(QStringLiteral("CategoriesScreen")));
        QVERIFY(!m_fx->item(QStringLiteral("CategoriesHorizontalStrip"), true));
    }

    // A change of the cart reaches only the rows of the products whose quantity changed.
    void quantityRowsFollowTheCart()
    {
        MenuViewModel *model = menu();
        QVERIFY(model && settled(model));
        MenuGridModel rows;
        rows.setProducts(model->productModel());
        QVERIFY(rows.rowCount() > 2);
        // Two products the card adds straight away (no choices, no stock to check).
        QList<QModelIndex> plain;
        for (int row = 0; row < rows.rowCount() && plain.size() < 2; ++row) {
            const QModelIndex index = rows.index(row, 0);
            if (!index.data(MenuProductModel::IsCustomizableRole).toBool()
                && !index.data(MenuProductModel::IsComboRole).toBool()
                && !index.data(MenuProductModel::TrackInventoryRole).toBool()
                && !index.data(MenuProductModel::IsWeightBasedRole).toBool())
                plain.append(index);
        }
        QCOMPARE(plain.size(), 2);
        const QModelIndex first = plain.at(0);
        const QModelIndex second = plain.at(1);
        QCOMPARE(first.data(MenuGridModel::QuantityInCartRole).toInt(), 0);
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);

        const Product product = first.data(MenuGridModel::ProductRole).value<Product>();
        QCOMPARE(product.id, first.data(MenuProductModel::ProductIdRole).toString());
        ProductCardActions &actions = ProductCardActions::current();
        actions.addToCart(product);
        actions.addToCart(product);
        QCOMPARE(changed.size(), 2);
        for (const auto &call : changed) {
            QCOMPARE(call.at(0).toModelIndex(), first);
            QCOMPARE(call.at(1).toModelIndex(), first);
        }
        QCOMPARE(first.data(MenuGridModel::QuantityInCartRole).toInt(), 2);
        QCOMPARE(second.data(MenuGridModel::QuantityInCartRole).toInt(), 0);

        actions.removeFromCart(product.id);
        actions.removeFromCart(product.id);
        QCOMPARE(first.data(MenuGridModel::QuantityInCartRole).toInt(), 0);
        QCOMPARE(cart()->lineCount(), 0);
        QCOMPARE(changed.size(), 4);
    }

    void gridLayoutByWidth_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("gap");
        QTest::newRow("narrow") << 599.0 << 2 << 8;
        QTest::newRow("600") << 600.0 << 3 << 12;
        QTest::newRow("999") << 999.0 << 3 << 12;
        QTest::newRow("1000") << 1000.0 << 4 << 12;
        QTest::newRow("1199") << 1199.0 << 4 << 12;
        QTest::newRow("1200") << 1200.0 << 4 << 16;
    }

    void gridLayoutByWidth()
    {
        QFETCH(qreal, width);
        const QVariantMap layout = MenuPageController::gridLayout(width);
        QTEST(layout.value(QStringLiteral("columns")).toInt(), "columns");
        QTEST(layout.value(QStringLiteral("gap")).toInt(), "gap");
    }

    void emptyMessages_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("vegOnly");
        QTest::addColumn<bool>("nonVegOnly");
        QTest::addColumn<QString>("message");
        QTest::newRow("search wins")
            << "dosa" << true << false << "No products found matching \"dosa\"";
        QTest::newRow("veg") << "" << true << false
                             << "No vegetarian products available in this category";
        QTest::newRow("non-veg") << "" << false << true
                                 << "No non-vegetarian products available in this category";
        QTest::newRow("plain") << "" << false << false << "No products available in this category";
    }

    void emptyMessages()
    {
        QFETCH(QString, query);
        QFETCH(bool, vegOnly);
        QFETCH(bool, nonVegOnly);
        QTEST(MenuPageController::emptyMessageFor(query, vegOnly, nonVegOnly), "message");
    }

    // The sizes stop at their limits on a narrow list and strip.
    void categorySizesHaveLimits()
    {
        QVariantMap list = MenuPageController::listSizes(200);
        QCOMPARE(list.value(QStringLiteral("tile")).toReal(), 60.0);
        QCOMPARE(list.value(QStringLiteral("font")).toReal(), 14.0);
        list = MenuPageController::listSizes(5000);
        QCOMPARE(list.value(QStringLiteral("tile")).toReal(), 100.0);
        QCOMPARE(list.value(QStringLiteral("font")).toReal(), 30.0);
        const QVariantMap strip = MenuPageController::stripSizes(200);
        QCOMPARE(strip.value(QStringLiteral("image")).toReal(), 48.0);
        QCOMPARE(strip.value(QStringLiteral("font")).toReal(), 14.0);
    }
};

QTEST_MAIN(TestMenuScreen)
#include "tst_menu_screen.moc"
