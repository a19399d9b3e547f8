#pragma once

#include "platform/registry/service_registry.h"

#include <QObject>

namespace corvanta {

// A registry entry that keeps one index for screens that page through sections.
class NavigationController : public QObject, public platform::Lifecycle
{
    Q_OBJECT
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
public:
    explicit NavigationController(QObject *parent = nullptr);

    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index);

signals:
    void currentIndexChanged();

private:
    int m_currentIndex = 0;
};

} // namespace corvanta
