#pragma once

#include <QAbstractListModel>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace corvanta {

// The sidebar of the staff settings: eight entries, each a title, an icon and the page it
// shows, in a fixed order.
class SettingsMenuModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the settings screen's controller holds the sidebar")
public:
    enum Role { TitleRole = Qt::UserRole + 1, IconNameRole, PageRole, EntryKeyRole };

    struct Entry
    {
        QString key; // names the entry's items: "settingsEntry_<key>"
        QString title;
        QString iconName;
        QString page; // the QML file, relative to the module
    };

    explicit SettingsMenuModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Entry> &entries() const { return m_entries; }

private:
    QList<Entry> m_entries;
};

// The shell of the staff area: which sidebar entry is selected, the page it shows, and the
// way out of the application. It lives as long as its screen, so every opening of the
// settings starts on the first entry.
class SettingsScreenController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(corvanta::SettingsMenuModel *entries READ entries CONSTANT)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(QUrl pageUrl READ pageUrl NOTIFY selectedIndexChanged)
    Q_PROPERTY(QString selectedTitle READ selectedTitle NOTIFY selectedIndexChanged)
public:
    using ExitHandler = std::function<void(int)>;

    // Makes sure the banner settings' controller is registered; the registry keeps the one
    // that start-up registered.
    explicit SettingsScreenController(QObject *parent = nullptr);

    SettingsMenuModel *entries() { return &m_entries; }
    int selectedIndex() const { return m_selectedIndex; }
    QUrl pageUrl() const;
    QString selectedTitle() const;

    // Shows the entry's page; an index outside the list or the selected one changes nothing.
    Q_INVOKABLE void select(int index);
    // Ends the process at once with code 0: no confirmation, no saving, no clean-up.
    Q_INVOKABLE void exitApp();

    // What exitApp() calls; the default ends the process without unwinding. Tests put a
    // recorder here. An empty handler puts the default back.
    static void setExitHandler(ExitHandler handler);

signals:
    void selectedIndexChanged();

private:
    SettingsMenuModel m_entries;
    int m_selectedIndex = 0;
};

} // namespace corvanta
