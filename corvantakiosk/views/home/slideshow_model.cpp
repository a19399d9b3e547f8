/*
 * Presents the slideshow's file list to QML as a flat list model and keeps the picture cache in
 * step with it. A new list goes through setPaths, which drops the pictures of departing rows and
 * then lets ListRows turn the difference into row changes. Views read each row's path or its image
 * address, which leads to the slide picture provider.
 */
#include "corvantakiosk/views/home/slideshow_model.h"

#include "corvantakiosk/utils/list_rows.h"
#include "corvantakiosk/views/home/slide_image_provider.h"

namespace corvanta {

SlideshowModel::SlideshowModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

SlideshowModel::~SlideshowModel()
{
    // The pictures are kept only while a slideshow shows them.
    SlideImageProvider::cache().clear();
}

void SlideshowModel::setPaths(const QStringList &paths)
{
    if (paths == m_paths)
        return;
    const int oldCount = count();
    const auto same = [](const QString &a, const QString &b) {
        return a == b;
    };
    // The pictures of the rows that go or are replaced leave the cache.
    const KeptRows kept = keptRows(m_paths, paths, same);
    // Runs while m_paths still holds the old list. With three old rows, a head of 1 and a tail of
    // 1, only row 1 is forgotten. A file that also stays in a kept row is simply decoded again
    // when next requested.
    for (qsizetype row = kept.head; row < m_paths.size() - kept.tail; ++row)
        SlideImageProvider::cache().forget(m_paths.at(row));
    // A row whose picture is swapped keeps its place.
    ListRows::Options options;
    options.replaceMiddleInPlace = true;
    ListRows::replace(*this, m_paths, paths, same, options);
    emit pathsChanged();
    // Swapping one picture for another leaves the count alone, so only pathsChanged is sent.
    if (count() != oldCount)
        emit countChanged();
}

QUrl SlideshowModel::sourceAt(int row) const
{
    if (row < 0 || row >= count())
        return {};
    return slideSource(m_paths.at(row));
}

int SlideshowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant SlideshowModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QString &path = m_paths.at(index.row());
    switch (role) {
    case PathRole:
    case Qt::DisplayRole:
        return path;
    case SourceRole:
        return slideSource(path);
    default:
        return {};
    }
}

QHash<int, QByteArray> SlideshowModel::roleNames() const
{
    return {{PathRole, "path"}, {SourceRole, "source"}};
}

QUrl SlideshowModel::slideSource(const QString &path)
{
    // An empty path gives an empty address, so the provider is not asked for a file without a
    // name.
    if (path.isEmpty())
        return {};
    return SlideImageProvider::sourceFor(path);
}

} // namespace corvanta
