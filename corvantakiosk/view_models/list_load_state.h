#pragma once

#include <QAbstractListModel>
#include <QString>

namespace corvanta {

// A list model that carries its own load state, so that every list view shows its loading,
// error and empty states through one shared view instead of asking its controller: `loading`
// while its rows are being fetched, `error` the last failure's text (empty when none).
class ListLoadStateModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
public:
    using QAbstractListModel::QAbstractListModel;

    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    void setLoading(bool loading);
    void setError(const QString &error);

signals:
    void loadingChanged();
    void errorChanged();

private:
    bool m_loading = false;
    QString m_error;
};

} // namespace corvanta
