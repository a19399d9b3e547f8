#pragma once

#include "corvantakiosk/view_models/settings_controller.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace corvanta {

// What the banner's file picker answers: the chosen files in the picker's order, a cancel, or
// a failure of the picker itself.
struct BannerPick
{
    enum class Outcome { Chosen, Cancelled, Failed };
    Outcome outcome = Outcome::Cancelled;
    QStringList files; // local paths, when chosen
    QString error; // when failed
};

// Picks the banner's media files. In the application the banner page's own file dialog does
// it; tests install a picker of their own.
class BannerMediaPicker
{
public:
    enum class Kind { Images, Video };
    using Done = std::function<void(BannerPick)>;

    virtual ~BannerMediaPicker() = default;
    // Several images at a time, or one video; `done` runs once with the answer (never when
    // the page that asked has gone).
    virtual void pickFiles(Kind kind, Done done) = 0;

    // The picker the banner pages use instead of their file dialog; null puts the dialog back.
    static void install(BannerMediaPicker *picker);
    static BannerMediaPicker *installed();

    // The file extensions offered, without dots.
    static QStringList extensions(Kind kind);
    // The file dialog's filter, e.g. "Images (*.bmp *.gif *.jpeg *.jpg *.png)".
    static QStringList nameFilters(Kind kind);
};

// The banner's media rows: the slideshow's images in their order while the type is
// "slideshow", else the one video when there is one.
class BannerMediaModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the banner settings page holds its media rows")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { PathRole = Qt::UserRole + 1, FileNameRole, IsVideoRole };

    struct Row
    {
        QString path; // the stored path of the copy
        bool isVideo = false;
        friend bool operator==(const Row &, const Row &) = default;
    };

    static QList<Row> rowsFor(
        const QString &bannerType, const QStringList &images, const QString &video);
    // The last part of a stored path.
    static QString fileNameOf(const QString &path);

    explicit BannerMediaModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Row> &rows() const { return m_rows; }
    void setRows(QList<Row> rows);

signals:
    void countChanged();

private:
    friend class ListRows;
    QList<Row> m_rows;
};

// The banner settings page's state. It works on the registered settings controller (making
// sure one is registered) and follows its values: the media rows, whether the duration card
// shows and the add button's text.
class BannerSettingsPage : public QObject, private BannerMediaPicker
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(corvanta::SettingsController *settings READ settings CONSTANT)
    Q_PROPERTY(corvanta::BannerMediaModel *media READ media CONSTANT)
    Q_PROPERTY(bool showsDuration READ showsDuration NOTIFY bannerChanged)
    Q_PROPERTY(bool isSlideshow READ isSlideshow NOTIFY bannerChanged)
    Q_PROPERTY(QString addButtonText READ addButtonText NOTIFY bannerChanged)
    Q_PROPERTY(QUrl pickerFolder READ pickerFolder CONSTANT)
public:
    static constexpr const char *kDeleteDialog
        = "qrc:/qt/qml/Corvanta/views/settings/BannerDeleteDialog.qml";

    explicit BannerSettingsPage(QObject *parent = nullptr);

    SettingsController *settings() const { return m_settings; }
    BannerMediaModel *media() { return &m_media; }
    bool isSlideshow() const;
    bool showsDuration() const { return isSlideshow(); }
    QString addButtonText() const;
    // Where the file dialog opens: the user's pictures folder when there is one, else home.
    static QUrl pickerFolder();

    // Picks media and copies them in: images while the type is "slideshow", else a video. A
    // cancelled picker changes nothing; a failed one says so.
    Q_INVOKABLE void addMedia();
    // Asks before deleting the row's medium; "Delete" removes the image or clears the video.
    Q_INVOKABLE void confirmDelete(int row);
    // Everything was written as it was chosen: tells the watchers and confirms.
    Q_INVOKABLE void applyChanges();

    // The page's file dialog reports here.
    Q_INVOKABLE void fileDialogAccepted(const QList<QUrl> &files);
    Q_INVOKABLE void fileDialogRejected();

signals:
    void bannerChanged();
    // The page opens its file dialog with these filters.
    void fileDialogRequested(const QStringList &nameFilters, bool multiple);

private:
    void pickFiles(Kind kind, Done done) override;
    void picked(const BannerPick &pick);
    QCoro::Task<> deleteAfterConfirmation(BannerMediaModel::Row row);
    void refresh();

    QPointer<SettingsController> m_settings;
    BannerMediaModel m_media;
    Done m_dialogDone;
};

} // namespace corvanta
