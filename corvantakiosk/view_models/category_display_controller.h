#pragma once

#include "platform/registry/service_registry.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <vector>

namespace corvanta {

// How the menu page lays out its categories ("vertical": a column beside the products,
// "horizontal": a strip above them) and the kiosk's own order of the categories, both kept in
// the preferences. One permanent instance for the whole run; the menu view model applies the
// order to its category list and is told when it changes.
class CategoryDisplayController : public QObject, public platform::Lifecycle
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString layout READ layout WRITE setLayout NOTIFY layoutChanged)
    Q_PROPERTY(bool isHorizontal READ isHorizontal NOTIFY layoutChanged)
    Q_PROPERTY(QStringList categoryOrder READ categoryOrder NOTIFY categoryOrderChanged)
public:
    static constexpr const char *kLayoutKey = "kiosk_category_layout";
    static constexpr const char *kOrderKey = "kiosk_category_order";

    // The parent is required: QML takes the instance from create().
    explicit CategoryDisplayController(QObject *parent);

    // The registered controller; when none is registered, a new one registered permanently.
    static CategoryDisplayController *ensure();
    static CategoryDisplayController *create(QQmlEngine *, QJSEngine *);

    // Reads both preferences.
    void onInit() override;

    QString layout() const { return m_layout; }
    bool isHorizontal() const { return m_layout == QLatin1String("horizontal"); }
    QStringList categoryOrder() const { return m_categoryOrder; }

    // "horizontal" exactly, else "vertical"; in force at once, then saved.
    Q_INVOKABLE void setLayout(const QString &value);
    // The ids in order without "0"; saved, then the menu is told (also when the save failed).
    Q_INVOKABLE void saveOrder(const QStringList &ids);
    // Back to the back-office's order.
    Q_INVOKABLE void resetOrder() { saveOrder({}); }

    // Run after the order has changed; the menu view model sets it.
    std::function<void()> onOrderChanged;

    // The items in the kiosk's order: "All Items" ("0") first, then the ones the order names,
    // in its order, then the rest as they came.
    template<class T, class IdOf>
    QList<T> applyOrder(const QList<T> &items, IdOf idOf) const
    {
        if (m_categoryOrder.isEmpty())
            return items;
        QHash<QString, int> rank;
        for (int i = 0; i < m_categoryOrder.size(); ++i)
            rank.insert(m_categoryOrder.at(i), i);
        std::vector<int> positions(items.size());
        std::iota(positions.begin(), positions.end(), 0);
        std::vector<QString> ids;
        ids.reserve(items.size());
        for (const T &item : items)
            ids.push_back(idOf(item));
        std::stable_sort(positions.begin(), positions.end(), [&](int a, int b) {
            const QString &idA = ids[a];
            const QString &idB = ids[b];
            const bool allA = idA == QLatin1String("0");
            const bool allB = idB == QLatin1String("0");
            if (allA || allB) {
                if (idA == idB)
                    return false;
                return allA;
            }
            const auto rankA = rank.constFind(idA);
            const auto rankB = rank.constFind(idB);
            const bool hasA = rankA != rank.constEnd();
            const bool hasB = rankB != rank.constEnd();
            if (hasA && hasB)
                return *rankA < *rankB;
            if (hasA != hasB)
                return hasA;
            return a < b;
        });
        QList<T> sorted;
        sorted.reserve(items.size());
        for (int position : positions)
            sorted.append(items.at(position));
        return sorted;
    }

signals:
    void layoutChanged();
    void categoryOrderChanged();

private:
    void _load();

    QString m_layout = QStringLiteral("vertical");
    QStringList m_categoryOrder;
};

} // namespace corvanta
