/*
 * Holds one integer index and emits currentIndexChanged only when a new value differs from the
 * held one.
 */
#include "corvantakiosk/view_models/navigation_controller.h"

namespace corvanta {

NavigationController::NavigationController(QObject *parent)
    : QObject(parent)
{ }

void NavigationController::setCurrentIndex(int index)
{
    if (m_currentIndex == index)
        return;
    m_currentIndex = index;
    emit currentIndexChanged();
}

} // namespace corvanta
