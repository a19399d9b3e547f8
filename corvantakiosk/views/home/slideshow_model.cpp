#include "corvantakiosk/views/home/slideshow_model.h"

#include "corvantakiosk/views/home/slide_image_provider.h"

#include <algorithm>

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
    const int newCount = int(paths.size());
    // The rows that stay where they are: the common beginning and the common end.
    int head = 0;
    while (head < oldCount && head < newCount && m_paths.at(head) == paths.at(head))
        ++head;
    int tail = 0;
    while (tail < oldCount - head && tail < newCount - head
        && m_paths.at(oldCount - 1 - tail) == paths.at(newCount - 1 - tail)) {
        ++tail;
    }
    const int oldMiddle = oldCount - head - tail;
    const int newMiddle = newCount - head - tail;
    const int replaced = std::min(oldMiddle, newMiddle);
    for (int row = head; row < head + replaced; ++row)
        SlideImageProvider::cache().forget(m_paths.at(row));
    for (int row = head; row < head + replaced; ++row)
        m_paths[row] = paths.at(row);
    if (replaced > 0)
        emit dataChanged(index(head), index(head + replaced - 1));
    if (oldMiddle > newMiddle) {
        const int first = head + replaced;
        const int last = head + oldMiddle - 1;
        beginRemoveRows({}, first, last);
        for (int row = last; row >= first; --row)
            SlideImageProvider::cache().forget(m_paths.takeAt(row));
        endRemoveRows();
    } else if (newMiddle > oldMiddle) {
        const int first = head + replaced;
        const int last = head + newMiddle - 1;
        beginInsertRows({}, first, last);
        for (int row = first; row <= last; ++row)
            m_paths.insert(row, paths.at(row));
        endInsertRows();
    }
    emit pathsChanged();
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
    if (path.isEmpty())
        return {};
    return SlideImageProvider::sourceFor(path);
}

} // namespace corvanta
