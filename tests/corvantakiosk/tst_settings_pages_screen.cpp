/*
 * Drives the settings pages in a real window by tapping items found by object name, then checks
 * the items, the preferences, the copied files and the requests the fake back-office received.
 * Before each test, init builds the services, the controllers and finally the screen; cleanup
 * takes them down starting with the screen. Most tests begin with openSettings, which waits until
 * the start-up work has ended, and then move between pages with openEntry. Because copying,
 * syncing and animations finish later than the tap that starts them, results are mostly polled.
 * Notices, preferences and the picker are shared by the tests, so they are cleared in between.
 */
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/view_models/category_display_controller.h"
#include "corvantakiosk/view_models/menu_locator.h"
#include "corvantakiosk/view_models/pin_entry_controller.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "corvantakiosk/view_models/settings_controller.h"
#include "corvantakiosk/views/settings/banner_settings_page.h"
#include "menu_services_fixture.h"
#include "support/quick_items.h"
#include "support/screen_fixture.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace corvanta;
using Json = nlohmann::ordered_json;
using Kind = BannerMediaPicker::Kind;

namespace {

// The banner's file picker as a test drives it: it answers at once with what it is given.
class StandInPicker : public BannerMediaPicker
{
public:
    // Set before the tap that opens the picker; it stays in force until a test replaces it or init
    // clears it.
    BannerPick answer;
    // The requested kinds in order of asking, which also shows how often the picker was opened.
    QList<Kind> asked;

    void pickFiles(Kind kind, Done done) override
    {
        asked << kind;
        // Calls back before pickFiles returns, so a cancelled pick is over when the tap returns.
        // Copying the chosen files may still take longer.
        done(answer);
    }
};

platform::Notices &notices()
{
    return platform::Notices::instance();
}

platform::Preferences &prefs()
{
    return platform::Preferences::instance();
}

} // namespace

// The settings pages on screen, with real touches: the banner settings with a stand-in file
// picker and media copied into a temporary documents folder, the data sync against the fake
// back-office, the branch and device information from the store record in secure storage, and
// the payment integrations page.
class TestSettingsPagesScreen : public QObject
{
    Q_OBJECT

private:
    // Declared first and so destroyed last: the folder outlives the services and the screen that
    // keep files in it.
    QTemporaryDir m_dir;
    std::unique_ptr<menufixture::OutletCase> m_case;
    std::unique_ptr<ScreenFixture> m_fx;
    // Installed by address and still owned here, so it must be uninstalled before this object goes
    // away.
    StandInPicker m_picker;

    static platform::ServiceRegistry &registry() { return platform::ServiceRegistry::instance(); }

    // The kiosk's services as start-up leaves them, the menu loaded once, and the settings
    // open on their first page.
    void openSettings(bool withSync = true)
    {
        // The service is taken out before the menu and the app are brought up, so they start
        // without one.
        if (!withSync)
            registry().remove<SyncService>(true);
        auto *connectivity = registry().find<NetworkConnectivityService>();
        // The status is fed in by hand, so the test does not depend on the network of the machine
        // it runs on.
        kiosktest::waitFor(connectivity->_updateConnectionStatus({QStringLiteral("ethernet")}));
        QTRY_VERIFY(connectivity->isConnected());
        MenuViewModel *menu = MenuLocator::instance().menu();
        QVERIFY(menu);
        // The menu must have finished its first load before the app opens. Otherwise its requests
        // could fall into the counts that the sync tests take later.
        QVERIFY(QTest::qWaitFor(
            [menu] { return menu->windowResolved() && !menu->isLoading(); }, 15000));
        // The menu's own first sync has ended: a forced sync is not refused as a second one.
        if (auto *sync = registry().tryFind<SyncService>())
            QTRY_VERIFY_WITH_TIMEOUT(!sync->isSyncing(), 15000);
        m_fx->openApp(QStringLiteral("/settings"), {}, QSize(1080, 1920));
        QTRY_VERIFY(shownPage());
        waitForStack();
    }

    void waitForStack() const
    {
        // A page change has ended when the host is no longer busy, but the picture may still be
        // moving, so the second wait looks at the window itself. A touch sent earlier could miss
        // its target.
        auto *host = m_fx->app->rootItem()->findChild<QQuickItem *>(QStringLiteral("pageHost"));
        QVERIFY(host);
        QTRY_VERIFY(!host->property("busy").toBool());
        QVERIFY(kiosktest::waitUntilStill(m_fx->window()));
    }

    QQuickItem *shownPage() const
    {
        // The loader is found by name, and the page is the item it has loaded. Null means that
        // there is no loader or no loaded page yet, so callers can poll this.
        auto *loader = m_fx->item(QStringLiteral("settingsPage"));
        return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
    }

    void openEntry(const QString &key, const QString &page)
    {
        QQuickItem *entry = m_fx->item(QStringLiteral("settingsEntry_") + key, true);
        QVERIFY2(entry, qPrintable(key));
        m_fx->click(entry);
        // Until a page is there the comparison runs against an empty text, so polling goes on
        // instead of following a null pointer.
        QTRY_COMPARE(shownPage() ? shownPage()->objectName() : QString(), page);
        QVERIFY(kiosktest::waitUntilStill(m_fx->window()));
    }

    // Taps a shown item by name, once the screen stands still.
    void tap(const QString &name)
    {
        QVERIFY(kiosktest::waitUntilStill(m_fx->window()));
        QQuickItem *target = m_fx->item(name, true);
        QVERIFY2(target, qPrintable(name));
        m_fx->click(target);
    }

    bool selected(const QString &name) const
    {
        // An option that is not found counts as not selected.
        QQuickItem *option = m_fx->item(name);
        return option && option->property("selected").toBool();
    }

    QStringList mediaRowTitles() const
    {
        QStringList titles;
        // Asks for mediaRow_0, mediaRow_1 and so on, and stops at the first number with no shown
        // row. The titles therefore come in row order, and hidden rows end the list.
        for (int row = 0;; ++row) {
            QQuickItem *item = m_fx->item(QStringLiteral("mediaRow_%1").arg(row), true);
            if (!item)
                return titles;
            titles << item->property("title").toString();
        }
    }

    QString picked(const QString &name)
    {
        // Creates a file to be picked, with its own name as content. The folder lies apart from
        // the banners folder, so a copied file can be told from its source.
        const QString path = m_dir.filePath(QStringLiteral("picked/") + name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(name.toUtf8());
        return path;
    }

    QStringList infoValues(const QString &section) const
    {
        QStringList values;
        QQuickItem *card = m_fx->item(section);
        if (!card)
            return values;
        // A std::function, because the lambda has to call itself. It visits an item before its
        // children, so the values come in the order of the item tree. A section that is not found
        // gives an empty list, which lets callers poll.
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (item->objectName() == QLatin1String("infoValue"))
                values << item->property("text").toString();
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(card);
        return values;
    }

    static void drainNotices()
    {
        // Loops because finishing one notice may bring up the next one waiting.
        while (notices().noticeVisible())
            notices().noticeFinished();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        menufixture::prepareProcess(m_dir);
        BannerMediaPicker::install(&m_picker);
    }

    // The picker is a member of this class, so the pointer is taken back before the object is
    // destroyed.
    void cleanupTestCase() { BannerMediaPicker::install(nullptr); }

    void init()
    {
        m_case = std::make_unique<menufixture::OutletCase>(m_dir);
        QVERIFY(m_case->begin());
        // Must come before the SettingsController below is built, as that reads the stored keys
        // when it is constructed.
        prefs().clear();
        // A sparse record on purpose: there is no e-mail, street, state, zip code or licence, and
        // the information pages are later checked for how they treat those gaps.
        QVERIFY(kiosktest::waitFor(StoreInfoManager::saveStoreInfo(
            Json {{"branchId", 1}, {"tenantId", 1}, {"tenantName", "Harbour Foods"},
                {"subdomain", "harbour"}, {"outletType", "restaurant"},
                {"branchName", "Harbour Street"}, {"branchPhone", "0201234567"},
                {"city", "Portside"}, {"device", {{"id", 12}, {"type", "kiosk"}}}})));
        // What an earlier test registered goes first, then the services come in, and after them
        // the controllers.
        registry().reset();
        m_case->registerServices();
        menufixture::prepareMenu();
        registry().put(std::make_unique<SettingsController>(nullptr), true);
        registry().put(std::make_unique<ServiceSelectionController>(nullptr), true);
        registry().put(
            std::make_unique<PinEntryController>(PinEntryController::Durations {}), true);
        CategoryDisplayController::ensure();
        // Built on first look-up, not here, by which time the services it works with are
        // registered.
        registry().lazyPut<MenuViewModel>(
            [] { return std::make_unique<MenuViewModel>(nullptr); }, true);
        // The locator has to be told, so that it does not go on with the menu of an earlier
        // registry.
        MenuLocator::instance().registryChanged();
        m_picker.answer = {};
        m_picker.asked.clear();
        drainNotices();
        // Created last, when the controllers and services the screen looks up are in place.
        m_fx = std::make_unique<ScreenFixture>();
    }

    void cleanup()
    {
        // The screen goes first because its items use controllers that the registry owns. The
        // outlet case goes after the registry, since the services registered from it must not
        // outlive it.
        m_fx.reset();
        registry().reset();
        MenuLocator::instance().registryChanged();
        m_case.reset();
        drainNotices();
        // The folder serves the whole run, so copies made by one test would otherwise still be
        // there in the next.
        QDir(SettingsController::bannersFolder()).removeRecursively();
    }

    // Banner settings -------------------------------------------------------------------

    void theBannerPageFollowsTheTypeAndWritesEachChoice()
    {
        openSettings();
        QCOMPARE(shownPage()->objectName(), QStringLiteral("BannerSettings"));
        // No stored keys: the slideshow for 5 seconds, no media.
        QVERIFY(selected(QStringLiteral("typeSlideshow")));
        QVERIFY(!selected(QStringLiteral("typeVideo")));
        QVERIFY(selected(QStringLiteral("duration5")));
        QVERIFY(mediaRowTitles().isEmpty());
        QCOMPARE(m_fx->item(QStringLiteral("addMediaButton"))->property("text").toString(),
            QStringLiteral("Add Image"));

        tap(QStringLiteral("duration7"));
        QTRY_VERIFY(selected(QStringLiteral("duration7")));
        // The tap itself stores the value; "Apply Changes" has not been touched.
        QCOMPARE(prefs().getInt("slide_duration"), std::optional<qint64>(7));

        m_picker.answer = {BannerPick::Outcome::Chosen,
            {picked("one.png"), picked("two.jpg"), picked("three.png")}, {}};
        tap(QStringLiteral("addMediaButton"));
        QTRY_COMPARE(mediaRowTitles().size(), 3);
        QCOMPARE(m_picker.asked, QList<Kind> {Kind::Images});
        // The controller's list and the stored one must agree. The paths in it point to copies in
        // the banners folder, not to the files that were picked.
        const QStringList images = registry().find<SettingsController>()->bannerImages();
        QCOMPARE(prefs().getStringList("banner_images").value_or(QStringList()), images);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(images[i].startsWith(SettingsController::bannersFolder()));
            QCOMPARE(mediaRowTitles()[i], QFileInfo(images[i]).fileName());
        }
        // A copy gets a prefix and an underscore before the picked name, so "two.jpg" ends as
        // "_two.jpg". The middle row also shows that the picking order is kept.
        QVERIFY(mediaRowTitles()[1].endsWith(QStringLiteral("_two.jpg")));

        // The video: no duration card, no image rows, its own button.
        tap(QStringLiteral("typeVideo"));
        QTRY_VERIFY(!m_fx->item(QStringLiteral("slideDurationCard"), true));
        QVERIFY(mediaRowTitles().isEmpty());
        QCOMPARE(m_fx->item(QStringLiteral("addMediaButton"))->property("text").toString(),
            QStringLiteral("Select Video"));
        QCOMPARE(prefs().getString("banner_type"), std::optional<QString>("video"));
        m_picker.answer = {BannerPick::Outcome::Chosen, {picked("loop.mp4")}, {}};
        tap(QStringLiteral("addMediaButton"));
        QTRY_COMPARE(mediaRowTitles().size(), 1);
        QVERIFY(mediaRowTitles().first().endsWith(QStringLiteral("_loop.mp4")));
        QCOMPARE(m_picker.asked.last(), Kind::Video);

        // Back to the slideshow: the same images again.
        tap(QStringLiteral("typeSlideshow"));
        // Changing the type only changes what is listed: the three images stayed stored while the
        // video was shown.
        QTRY_COMPARE(mediaRowTitles().size(), 3);
        QVERIFY(m_fx->item(QStringLiteral("slideDurationCard"), true));
        QVERIFY(!notices().noticeVisible());
    }

    void cancellingOrAFailingPickerChangesNothing()
    {
        openSettings();
        m_picker.answer = {BannerPick::Outcome::Cancelled, {}, {}};
        tap(QStringLiteral("addMediaButton"));
        QCOMPARE(m_picker.asked.size(), 1);
        QVERIFY(mediaRowTitles().isEmpty());
        QVERIFY(!notices().noticeVisible());
        // The key must be absent altogether: even an empty list stored under it would fail here.
        QVERIFY(!prefs().getStringList("banner_images"));

        // The picker's own text, "no dialog", is not passed on to the staff; the notice has the
        // general wording.
        m_picker.answer = {BannerPick::Outcome::Failed, {}, QStringLiteral("no dialog")};
        tap(QStringLiteral("addMediaButton"));
        QTRY_VERIFY(notices().noticeVisible());
        QCOMPARE(notices().noticeTitle(), QStringLiteral("Error"));
        QCOMPARE(
            notices().noticeMessage(), QStringLiteral("Failed to add media. Please try again."));
        QVERIFY(!notices().noticeAtTop());
        QVERIFY(mediaRowTitles().isEmpty());
    }

    // A file that cannot be copied stops the adding with the notice; what was copied before
    // it stays listed, and the picked files are untouched.
    void aFileThatCannotBeCopiedKeepsWhatWasCopied()
    {
        openSettings();
        const QString good = picked("good.png");
        // This path is never created, so copying it fails. It stands between two good files to
        // show both sides of the failure: the first is kept and the third is not copied.
        const QString gone = m_dir.filePath(QStringLiteral("picked/gone.png"));
        const QString after = picked("after.png");
        m_picker.answer = {BannerPick::Outcome::Chosen, {good, gone, after}, {}};
        tap(QStringLiteral("addMediaButton"));
        QTRY_VERIFY(notices().noticeVisible());
        QCOMPARE(
            notices().noticeMessage(), QStringLiteral("Failed to add media. Please try again."));
        QTRY_COMPARE(mediaRowTitles().size(), 1);
        QVERIFY(mediaRowTitles().first().endsWith(QStringLiteral("_good.png")));
        QVERIFY(QFile::exists(good) && QFile::exists(after));
        drainNotices();

        // The next write of the images takes the copied one along.
        m_picker.answer = {BannerPick::Outcome::Chosen, {after}, {}};
        tap(QStringLiteral("addMediaButton"));
        QTRY_COMPARE(mediaRowTitles().size(), 2);
        QCOMPARE(prefs().getStringList("banner_images").value_or(QStringList()).size(), 2);
    }

    void deletingAsksFirst()
    {
        openSettings();
        m_picker.answer
            = {BannerPick::Outcome::Chosen, {picked("keep.png"), picked("drop.png")}, {}};
        tap(QStringLiteral("addMediaButton"));
        QTRY_COMPARE(mediaRowTitles().size(), 2);
        // Taken before any deletion, so the file paths can still be checked after the rows are
        // gone. Index 1 is the copy of drop.png.
        const QStringList images = registry().find<SettingsController>()->bannerImages();

        // "Cancel" and a tap outside delete nothing.
        tap(QStringLiteral("deleteMedia_1"));
        QTRY_VERIFY(m_fx->item(QStringLiteral("BannerDeleteDialog"), true));
        // The question names the copy, prefix included, as the row does.
        QCOMPARE(m_fx->item(QStringLiteral("deleteQuestion"))->property("text").toString(),
            QStringLiteral("Are you sure you want to delete \"%1\"?")
                .arg(QFileInfo(images[1]).fileName()));
        tap(QStringLiteral("deleteCancel"));
        QTRY_COMPARE(notices().openDialogs(), 0);
        tap(QStringLiteral("deleteMedia_1"));
        QTRY_COMPARE(notices().openDialogs(), 1);
        // The dialog has to stand still before the click; the point (5, 5) is in the window's
        // corner, outside the dialog.
        QVERIFY(kiosktest::waitUntilStill(m_fx->window()));
        QTest::mouseClick(m_fx->window(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_COMPARE(notices().openDialogs(), 0);
        QCOMPARE(mediaRowTitles().size(), 2);
        QVERIFY(QFile::exists(images[1]));

        tap(QStringLiteral("deleteMedia_1"));
        QTRY_VERIFY(m_fx->item(QStringLiteral("deleteConfirm"), true));
        tap(QStringLiteral("deleteConfirm"));
        QTRY_COMPARE(mediaRowTitles().size(), 1);
        // Confirming removes the file from the disk as well as from the list, and the neighbouring
        // image and its stored path stay.
        QVERIFY(!QFile::exists(images[1]));
        QVERIFY(QFile::exists(images[0]));
        QCOMPARE(prefs().getStringList("banner_images").value_or(QStringList()),
            QStringList {images[0]});

        // The video row clears the video.
        tap(QStringLiteral("typeVideo"));
        m_picker.answer = {BannerPick::Outcome::Chosen, {picked("loop.webm")}, {}};
        tap(QStringLiteral("addMediaButton"));
        QTRY_COMPARE(mediaRowTitles().size(), 1);
        const QString video = registry().find<SettingsController>()->bannerVideo();
        tap(QStringLiteral("deleteMedia_0"));
        QTRY_VERIFY(m_fx->item(QStringLiteral("deleteConfirm"), true));
        tap(QStringLiteral("deleteConfirm"));
        QTRY_VERIFY(mediaRowTitles().isEmpty());
        QVERIFY(!QFile::exists(video));
        // Clearing the video stores an empty text. The key remains, which differs from a video
        // that was never chosen.
        QCOMPARE(prefs().getString("banner_video"), std::optional<QString>(QString()));
    }

    // "Apply Changes" confirms and writes nothing; a stored duration other than 3, 5 or 7
    // selects none of the three.
    void applyChangesWritesNothing()
    {
        QVERIFY(prefs().setInt("slide_duration", 11));
        // The controller was built in init from empty preferences, so it has to read again to
        // learn of the 11 before the page opens.
        registry().find<SettingsController>()->_loadSettings();
        openSettings();
        QVERIFY(!selected(QStringLiteral("duration3")));
        QVERIFY(!selected(QStringLiteral("duration5")));
        QVERIFY(!selected(QStringLiteral("duration7")));
        QVERIFY(prefs().setString("banner_type", "video")); // behind the page's back
        // Attached after the direct write to the preferences, so the single signal counted below
        // belongs to the tap on "Apply Changes".
        QSignalSpy told(
            registry().find<SettingsController>(), &SettingsController::bannerSettingsChanged);
        tap(QStringLiteral("applyChangesButton"));
        QTRY_VERIFY(notices().noticeVisible());
        QCOMPARE(notices().noticeTitle(), QStringLiteral("Success"));
        QCOMPARE(notices().noticeMessage(), QStringLiteral("Settings saved successfully"));
        QVERIFY(notices().noticeAtTop());
        QCOMPARE(notices().noticeDurationMs(), 2000);
        QCOMPARE(told.count(), 1);
        // The page opened with the slideshow. Had the button stored that state, "video" would have
        // been overwritten here.
        QCOMPARE(prefs().getString("banner_type"), std::optional<QString>("video"));
        QCOMPARE(prefs().getInt("slide_duration"), std::optional<qint64>(11));
    }

    // Data sync -------------------------------------------------------------------------

    void aForcedSyncReloadsTheMenuAndSaysSo()
    {
        openSettings();
        openEntry(QStringLiteral("dataSync"), QStringLiteral("DataSyncScreen"));
        QQuickItem *button = m_fx->item(QStringLiteral("forceSyncButton"), true);
        QCOMPARE(button->property("text").toString(), QStringLiteral("Force Sync"));
        // The start-up already made such requests, so the checks below compare with these counts
        // and not with zero.
        const auto categories = m_case->office().requestsTo("/table/item-category").size();
        const auto windows = m_case->office().requestsTo("/admin/outlet-menu/eligible").size();
        // Past the freshness window of the lists the start downloaded.
        corvanta::ApiService::forgetSharedDownloads();
        tap(QStringLiteral("forceSyncButton"));
        // Not polled: the button must change its text and lock in the tap itself, or the second
        // click below could start another sync.
        QCOMPARE(button->property("text").toString(), QStringLiteral("Syncing..."));
        QVERIFY(!button->isEnabled());
        m_fx->click(button); // disabled: no second sync
        QTRY_VERIFY(notices().noticeVisible());
        QCOMPARE(notices().noticeTitle(), QStringLiteral("Sync Complete"));
        QCOMPARE(notices().noticeMessage(), QStringLiteral("Menu data updated successfully"));
        QCOMPARE(notices().noticeKind(), QStringLiteral("success"));
        QVERIFY(!notices().noticeAtTop());
        // Also not polled, so the button has to be usable again by the time the notice is seen.
        QCOMPARE(button->property("text").toString(), QStringLiteral("Force Sync"));
        QVERIFY(button->isEnabled());
        // One full sync; the menu windows are asked for again.
        QCOMPARE(m_case->office().requestsTo("/table/item-category").size(), categories + 1);
        // The number of window requests in a reload is left open; it must merely grow, while the
        // categories must be fetched exactly once more.
        QVERIFY(m_case->office().requestsTo("/admin/outlet-menu/eligible").size() > windows);
    }

    void aFailedSyncSaysWhy()
    {
        openSettings();
        // Set after the start-up has finished, so the first sync still succeeds and the forced one
        // meets the error 500.
        m_case->office().setJson("GET", "/table/item-category", 500, Json {{"success", false}});
        openEntry(QStringLiteral("dataSync"), QStringLiteral("DataSyncScreen"));
        // Past the freshness window of the lists the start downloaded.
        corvanta::ApiService::forgetSharedDownloads();
        tap(QStringLiteral("forceSyncButton"));
        QTRY_VERIFY(notices().noticeVisible());
        QCOMPARE(notices().noticeTitle(), QStringLiteral("Sync Failed"));
        // Only the beginning is fixed; the rest of the message carries the reason. The second
        // argument prints the actual text if the check fails.
        QVERIFY2(notices().noticeMessage().startsWith(QStringLiteral("Sync failed: ")),
            qPrintable(notices().noticeMessage()));
        QCOMPARE(notices().noticeKind(), QStringLiteral("error"));
        QCOMPARE(notices().noticeDurationMs(), 4000);
        QTRY_COMPARE(m_fx->item(QStringLiteral("forceSyncButton"))->property("text").toString(),
            QStringLiteral("Force Sync"));
    }

    void offlineTheSyncIsRefusedWithTheGeneralText()
    {
        openSettings();
        auto *connectivity = registry().find<NetworkConnectivityService>();
        // Taken offline only now, because openSettings itself waits for a connection.
        kiosktest::waitFor(connectivity->_updateConnectionStatus({QStringLiteral("none")}));
        QVERIFY(!connectivity->isConnected());
        openEntry(QStringLiteral("dataSync"), QStringLiteral("DataSyncScreen"));
        tap(QStringLiteral("forceSyncButton"));
        QTRY_VERIFY(notices().noticeVisible());
        QCOMPARE(notices().noticeTitle(), QStringLiteral("Sync Failed"));
        // Differs from a sync that ran and failed: there is no "Sync failed: " with a reason after
        // it.
        QCOMPARE(
            notices().noticeMessage(), QStringLiteral("Failed to sync data. Please try again."));
    }

    void withoutASyncServiceTheMenuIsReloadedAndTheSyncCounts()
    {
        // With no service to run, the reload of the menu is the whole job, and it still ends in
        // the success notice.
        openSettings(false);
        openEntry(QStringLiteral("dataSync"), QStringLiteral("DataSyncScreen"));
        tap(QStringLiteral("forceSyncButton"));
        QTRY_VERIFY(notices().noticeVisible());
        QCOMPARE(notices().noticeTitle(), QStringLiteral("Sync Complete"));
    }

    // Leaving the page while it syncs: the sync ends, but no notice comes.
    void aPageLeftDuringTheSyncStaysSilent()
    {
        openSettings();
        openEntry(QStringLiteral("dataSync"), QStringLiteral("DataSyncScreen"));
        auto *sync = registry().find<SyncService>();
        const auto windows = m_case->office().requestsTo("/admin/outlet-menu/eligible").size();
        // Past the freshness window of the lists the start downloaded.
        corvanta::ApiService::forgetSharedDownloads();
        tap(QStringLiteral("forceSyncButton"));
        // Follows the tap without waiting for the sync, so the page is left while the work is
        // still going on.
        openEntry(QStringLiteral("about"), QStringLiteral("AboutApplicationScreen"));
        // New window requests show that the menu was reloaded although the page that asked for it
        // is gone.
        QTRY_VERIFY(m_case->office().requestsTo("/admin/outlet-menu/eligible").size() > windows);
        MenuViewModel *menu = MenuLocator::instance().menu();
        QTRY_VERIFY(!sync->isSyncing() && !menu->isLoading());
        // One more frame gives a late notice the chance to appear before its absence is checked.
        QVERIFY(kiosktest::nextFrame(m_fx->window()));
        QVERIFY(!notices().noticeVisible());
    }

    // Information pages -----------------------------------------------------------------

    void theInformationPagesShowTheStoreRecord()
    {
        openSettings();
        openEntry(QStringLiteral("branchInformation"), QStringLiteral("BranchInformationScreen"));
        // Name, phone and city are the three values init stores; the other four rows show the
        // placeholder. The load starts when the page opens, hence the polling.
        QTRY_COMPARE(infoValues(QStringLiteral("restaurantSection")),
            (QStringList {"Harbour Street", "Not Set", "0201234567", "Not Set", "Portside",
                "Not Set", "Not Set"}));
        QCOMPARE(
            infoValues(QStringLiteral("licenceSection")), (QStringList {"Not Set", "Not Set"}));

        openEntry(QStringLiteral("deviceInformation"), QStringLiteral("DeviceInformationScreen"));
        QTRY_COMPARE(infoValues(QStringLiteral("deviceSection")), (QStringList {"12", "KIOSK"}));
        QVERIFY(m_fx->item(QStringLiteral("organizationSection"), true));
        QCOMPARE(infoValues(QStringLiteral("organizationSection")),
            (QStringList {"Harbour Foods", "Harbour Street"}));
        QVERIFY(m_fx->item(QStringLiteral("branchDetailsSection"), true));
        // Here fields without a value have no row at all, so phone and city are the two that
        // remain.
        QCOMPARE(infoValues(QStringLiteral("branchDetailsSection")),
            (QStringList {"0201234567", "Portside"}));
    }

    void thePaymentPageIsStatic()
    {
        // Opened directly by its route, without going through the settings page, so openSettings
        // and its waits are not needed.
        m_fx->openApp(QStringLiteral("/payment-settings"), {}, QSize(1080, 1920));
        QTRY_VERIFY(m_fx->item(QStringLiteral("PaymentSettingsScreen"), true));
        waitForStack();
        QStringList statuses;
        for (QQuickItem *status : m_fx->items(QStringLiteral("integrationStatus")))
            statuses << status->property("text").toString();
        QCOMPARE(statuses, QStringList(4, QStringLiteral("Not Configured")));
        tap(QStringLiteral("integration_Razorpay"));
        // A route change or dialog caused by the tap gets a frame to show up before the checks
        // that nothing happened.
        QVERIFY(kiosktest::nextFrame(m_fx->window()));
        QCOMPARE(m_fx->route(), QStringLiteral("/payment-settings"));
        QCOMPARE(notices().openDialogs(), 0);
        QVERIFY(!notices().noticeVisible());
    }
};

QTEST_MAIN(TestSettingsPagesScreen)
#include "tst_settings_pages_screen.moc"
