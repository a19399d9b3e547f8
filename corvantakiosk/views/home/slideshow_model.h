#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace corvanta {

// The pictures of the attract slideshow, one row each, in the order of the banner settings.
// The slideshow gives it the list of files; a change of the list reaches the views as rows
// inserted, removed or changed, so the picture on show keeps its place. Each row's `source`
// reads the picture through the slide picture provider, decoded once at the size it is shown.
class SlideshowModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList paths READ paths WRITE setPaths NOTIFY pathsChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { PathRole = Qt::UserRole + 1, SourceRole };

    explicit SlideshowModel(QObject *parent = nullptr);
    ~SlideshowModel() override;

    QStringList paths() const { return m_paths; }
    void setPaths(const QStringList &paths);
    int count() const { return int(m_paths.size()); }

    // The picture's address for an Image; empty for a row out of range.
    Q_INVOKABLE QUrl sourceAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The address through the slide picture provider of a file at an absolute path.
    static QUrl slideSource(const QString &path);

signals:
    void pathsChanged();
    void countChanged();

private:
    friend class ListRows; // opens and closes the row changes
    QStringList m_paths;
};

} // namespace corvanta
