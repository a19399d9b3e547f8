#pragma once

#include "corvantakiosk/models/category.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace corvanta {

class CategoryDisplayController;

// The editor's working list of categories: one row per category, in the order staff arrange,
// keyed by the category's id. A move reports a row move (the rows keep their delegates) and
// the rows whose position changed.
class CategoryOrderModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the category order editor holds its list")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { CategoryIdRole = Qt::UserRole + 1, NameRole, PositionRole, RowKeyRole };

    explicit CategoryOrderModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Category> &categories() const { return m_rows; }
    QStringList ids() const;
    // Replaces the whole list (the rows have no identity across a reload).
    void setCategories(QList<Category> rows);
    // Moves the row at `from` to `to` (both positions in the list as it stands); false when
    // either is outside the list or they are the same.
    bool moveRow(int from, int to);

signals:
    void countChanged();

private:
    QList<Category> m_rows;
};

// The category order editor: the working copy of the menu's categories ("All Items" left out)
// that staff drag into the kiosk's own order, the full-screen form's "Arrange"/"Preview" switch,
// and saving or resetting the stored order. Nothing is stored until "Save order"; a reset is
// stored at once.
class CategoryOrderEditor : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(corvanta::CategoryOrderModel *categories READ categories CONSTANT)
    Q_PROPERTY(bool previewing READ previewing WRITE setPreviewing NOTIFY previewingChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY emptyChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY emptyChanged)
public:
    explicit CategoryOrderEditor(QObject *parent = nullptr);

    CategoryOrderModel *categories() { return &m_order; }
    bool previewing() const { return m_previewing; }
    void setPreviewing(bool previewing);
    bool empty() const { return m_order.rowCount() == 0; }
    bool canSave() const { return !empty(); }

    // The menu's categories in the order the menu shows them, without "All Items".
    static QList<Category> _currentCategories();

    // A drop of the row at oldIndex into the slot newIndex, counted before the row is taken
    // out (a drop after the last row is slot count()).
    Q_INVOKABLE void _onReorder(int oldIndex, int newIndex);
    // The row at index becomes the first; nothing for the first row.
    Q_INVOKABLE void _moveToTop(int index);
    // Stores the whole working order, then asks for the editor to close.
    Q_INVOKABLE void _save();
    // Stores the back-office's order at once and reloads the working list; the editor stays.
    Q_INVOKABLE void _reset();

    // Whether the editor fills the screen (a small screen) rather than standing as a dialog.
    static bool usesFullScreenForm(QSize screen);
    // The dialog form's size on a screen: 24 clear of every edge, at most 1040 x 720.
    static QSize dialogSize(QSize screen);
    Q_INVOKABLE static bool fullScreenFormFor(int width, int height)
    {
        return usesFullScreenForm(QSize(width, height));
    }
    Q_INVOKABLE static QSizeF dialogSizeFor(int width, int height)
    {
        return QSizeF(dialogSize(QSize(width, height)));
    }

signals:
    void previewingChanged();
    void emptyChanged();
    // The editor has saved and asks to be closed.
    void closeRequested();

private:
    void reload();

    CategoryOrderModel m_order;
    QPointer<CategoryDisplayController> m_controller;
    bool m_previewing = false;
};

// The "Category Layout" settings page: the layout cards, the order's status and the way into
// the editor. It keeps no state of its own; it reads the category display controller.
class CategoryLayoutPage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString layout READ layout NOTIFY layoutChanged)
    Q_PROPERTY(QString orderStatus READ orderStatus NOTIFY orderStatusChanged)
public:
    explicit CategoryLayoutPage(QObject *parent = nullptr);

    QString layout() const;
    QString orderStatus() const;
    // The status line for a stored order: custom when it names any category.
    static QString orderStatusFor(const QStringList &categoryOrder);

    Q_INVOKABLE void setLayout(const QString &layout);
    // Opens the editor over the whole application, in the form that suits a screen of
    // width x height: a dialog that a tap outside does not close.
    Q_INVOKABLE void openEditor(int width, int height);

    static constexpr const char *kEditorPage = "views/settings/CategoryOrderBody.qml";

signals:
    void layoutChanged();
    void orderStatusChanged();

private:
    QPointer<CategoryDisplayController> m_controller;
};

} // namespace corvanta
