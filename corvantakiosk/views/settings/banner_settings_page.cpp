/*
 * Shows the banner's media as rows and passes adding, deleting and applying on to a shared
 * settings controller. That controller holds the values: the page writes to it, its change signal
 * runs refresh(), and the rows are rebuilt from it, not edited in place. Adding goes through a
 * picker interface which the page itself implements by asking QML for a file dialog and keeping
 * the callback until the dialog reports; an installed picker takes the page's place. Deleting
 * waits in a coroutine for the user's answer and works on a copy of the row.
 */
#include "corvantakiosk/views/settings/banner_settings_page.h"

#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/utils/list_rows.h"
#include "corvantakiosk/view_models/settings_controller.h"
#include "platform/navigation/notices.h"
#include "platform/registry/service_registry.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace corvanta {

namespace {

BannerMediaPicker *&installedPicker()
{
    // One slot shared by install() and installed(). It holds a bare pointer and deletes nothing,
    // so whoever installs a picker keeps ownership and must install null before destroying it.
    static BannerMediaPicker *picker = nullptr;
    return picker;
}

// The delete confirmation's properties (made outside the coroutine that opens it).
QVariantMap deleteDialogProperties(const QString &path)
{
    return {{QStringLiteral("fileName"), BannerMediaModel::fileNameOf(path)}};
}

} // namespace

// ---- The picker --------------------------------------------------------------------------------

void BannerMediaPicker::install(BannerMediaPicker *picker)
{
    installedPicker() = picker;
}

BannerMediaPicker *BannerMediaPicker::installed()
{
    return installedPicker();
}

QStringList BannerMediaPicker::extensions(Kind kind)
{
    if (kind == Kind::Images) {
        return {QStringLiteral("bmp"), QStringLiteral("gif"), QStringLiteral("jpeg"),
            QStringLiteral("jpg"), QStringLiteral("png")};
    }
    return {QStringLiteral("avi"), QStringLiteral("flv"), QStringLiteral("mkv"),
        QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("mpeg"),
        QStringLiteral("webm"), QStringLiteral("wmv")};
}

QStringList BannerMediaPicker::nameFilters(Kind kind)
{
    // The result is a list with a single filter; for videos it is "Videos (*.avi *.flv *.mkv *.mov
    // *.mp4 *.mpeg *.webm *.wmv)".
    QStringList patterns;
    for (const QString &extension : extensions(kind))
        patterns << QStringLiteral("*.") + extension;
    const QString name = kind == Kind::Images ? QStringLiteral("Images") : QStringLiteral("Videos");
    return {name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')')};
}

// ---- The media rows ----------------------------------------------------------------------------

QList<BannerMediaModel::Row> BannerMediaModel::rowsFor(
    const QString &bannerType, const QStringList &images, const QString &video)
{
    // Values of the other kind are skipped, not mixed in: two images with a type other than
    // "slideshow" and an empty video give no rows at all.
    QList<Row> rows;
    if (bannerType == QLatin1String("slideshow")) {
        for (const QString &path : images)
            rows << Row {path, false};
    } else if (!video.isEmpty()) {
        rows << Row {video, true};
    }
    return rows;
}

QString BannerMediaModel::fileNameOf(const QString &path)
{
    // "/data/banner/a.png" gives "a.png"; a path ending in a slash gives an empty name.
    return QFileInfo(path).fileName();
}

BannerMediaModel::BannerMediaModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

int BannerMediaModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant BannerMediaModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case PathRole:
        return row.path;
    case FileNameRole:
        return fileNameOf(row.path);
    case IsVideoRole:
        return row.isVideo;
    default:
        return {};
    }
}

QHash<int, QByteArray> BannerMediaModel::roleNames() const
{
    return {{PathRole, "path"}, {FileNameRole, "fileName"}, {IsVideoRole, "isVideo"}};
}

void BannerMediaModel::setRows(QList<Row> rows)
{
    // The old size has to be read first, since the call below changes m_rows. Replacing one image
    // by another keeps the count and sends no countChanged.
    const qsizetype before = m_rows.size();
    ListRows::replace(
        *this, m_rows, std::move(rows), [](const Row &a, const Row &b) { return a == b; });
    if (m_rows.size() != before)
        emit countChanged();
}

// ---- The page ----------------------------------------------------------------------------------

BannerSettingsPage::BannerSettingsPage(QObject *parent)
    : QObject(parent)
{
    auto &registry = platform::ServiceRegistry::instance();
    // Uses the controller already registered, if there is one, so that pages share the same
    // values. Otherwise a new one is handed to the registry, which takes ownership; the page keeps
    // only a guarded pointer.
    m_settings = registry.tryFind<SettingsController>();
    if (!m_settings)
        m_settings = registry.put(std::make_unique<SettingsController>(nullptr), true);
    connect(
        m_settings, &SettingsController::bannerSettingsChanged, this, &BannerSettingsPage::refresh);
    // The signal covers later changes only, so the first rows are filled in by hand.
    refresh();
}

bool BannerSettingsPage::isSlideshow() const
{
    return m_settings && m_settings->bannerType() == QLatin1String("slideshow");
}

QString BannerSettingsPage::addButtonText() const
{
    return isSlideshow() ? tr("Add Image") : tr("Select Video");
}

QUrl BannerSettingsPage::pickerFolder()
{
    // Qt can name a pictures folder that does not exist on disk, hence the directory test as well
    // as the empty test.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return QUrl::fromLocalFile(
        !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath());
}

void BannerSettingsPage::refresh()
{
    if (!m_settings)
        return;
    m_media.setRows(BannerMediaModel::rowsFor(
        m_settings->bannerType(), m_settings->bannerImages(), m_settings->bannerVideo()));
    // Sent after the rows are replaced, so a handler that reads the model finds it matching the
    // new banner type.
    emit bannerChanged();
}

void BannerSettingsPage::addMedia()
{
    if (!m_settings)
        return;
    const Kind kind = isSlideshow() ? Kind::Images : Kind::Video;
    BannerMediaPicker *picker = BannerMediaPicker::installed();
    if (!picker)
        picker = this;
    // An installed picker may answer after the page has gone; the guarded pointer then turns the
    // answer into nothing.
    QPointer<BannerSettingsPage> self(this);
    picker->pickFiles(kind, [self](BannerPick pick) {
        if (self)
            self->picked(pick);
    });
}

void BannerSettingsPage::picked(const BannerPick &pick)
{
    switch (pick.outcome) {
    case BannerPick::Outcome::Cancelled:
        return;
    case BannerPick::Outcome::Failed:
        // The details go to the diagnostics, while the user gets a general message.
        diag(QStringLiteral("Banner settings: the file picker failed: ") + pick.error);
        platform::Notices::instance().showNotice(QStringLiteral("Error"),
            QStringLiteral("Failed to add media. Please try again."),
            platform::Notices::Position::Bottom, 3000, platform::Notices::Kind::Error);
        return;
    case BannerPick::Outcome::Chosen:
        if (m_settings && !pick.files.isEmpty())
            m_settings->addMediaFiles(pick.files);
        return;
    }
}

void BannerSettingsPage::pickFiles(Kind kind, Done done)
{
    // Stored before the signal, because a handler connected directly may report back before emit
    // returns.
    m_dialogDone = std::move(done);
    emit fileDialogRequested(nameFilters(kind), kind == Kind::Images);
}

void BannerSettingsPage::fileDialogAccepted(const QList<QUrl> &files)
{
    // Taking the callback out first means a second report for the same request finds nothing to
    // call, and a new request started from within the callback is not wiped afterwards.
    Done done = std::exchange(m_dialogDone, {});
    if (!done)
        return;
    BannerPick pick {BannerPick::Outcome::Chosen, {}, {}};
    for (const QUrl &url : files) {
        // One file that is not local fails the whole pick: two local files followed by a remote
        // one add none of the three.
        if (!url.isLocalFile()) {
            done(BannerPick {BannerPick::Outcome::Failed, {},
                QStringLiteral("not a local file: ") + url.toString()});
            return;
        }
        pick.files << url.toLocalFile();
    }
    done(pick);
}

void BannerSettingsPage::fileDialogRejected()
{
    // A default BannerPick has the outcome Cancelled.
    if (Done done = std::exchange(m_dialogDone, {}))
        done(BannerPick {});
}

void BannerSettingsPage::confirmDelete(int row)
{
    // The row number comes from the view and may be out of date by the time it arrives.
    if (row < 0 || row >= m_media.rows().size())
        return;
    // The row is passed by value, so a refresh while the dialog is open cannot change which medium
    // is deleted.
    runInBackground(deleteAfterConfirmation(m_media.rows().at(row)));
}

QCoro::Task<> BannerSettingsPage::deleteAfterConfirmation(BannerMediaModel::Row row)
{
    // The settings controller lives for the whole run: a "Delete" counts even when the page
    // has gone meanwhile.
    QPointer<SettingsController> settings = m_settings;
    QVariantMap properties = deleteDialogProperties(row.path);
    // A dialog that closes without an answer yields an empty variant, which reads as false and
    // deletes nothing. From this wait on, only locals are used.
    const QVariant answer = co_await platform::Notices::instance().showDialog(
        QUrl(QString::fromLatin1(kDeleteDialog)), std::move(properties), true);
    if (!settings || !answer.toBool())
        co_return;
    // There is one video at most, so clearing it needs no path; an image is picked out of the
    // slideshow by its path.
    if (row.isVideo)
        settings->clearVideo();
    else
        settings->removeImage(row.path);
}

void BannerSettingsPage::applyChanges()
{
    if (m_settings)
        m_settings->notifyListeners();
    platform::Notices::instance().showNotice(QStringLiteral("Success"),
        QStringLiteral("Settings saved successfully"), platform::Notices::Position::Top, 2000,
        platform::Notices::Kind::Success);
}

} // namespace corvanta
