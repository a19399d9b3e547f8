/*
 * Holds the choices of one seat sheet and turns them into a stored seat. The constructor takes
 * over the screen and timing already held by the service selection, each pick changes one choice
 * and emits the shared changed() signal, and confirm() writes them all in one setSeat() call. Rows
 * and the highest number are worked out from the current screen's range on every read, so a pick
 * has to drop choices that no longer fit.
 */
#include "corvantakiosk/views/order/seat_picker_sheet.h"

#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "platform/navigation/notices.h"
#include "platform/registry/service_registry.h"

namespace corvanta {

namespace {

ServiceSelectionController *registeredSelection()
{
    return platform::ServiceRegistry::instance().tryFind<ServiceSelectionController>();
}

int maxNumberOf(const std::optional<SeatRange> &range)
{
    // The cap is applied while the value is still 64-bit, so a huge configured maximum cannot
    // overflow the narrowing to int.
    if (range && range->maxNumber)
        return int(std::min<qint64>(*range->maxNumber, 100000));
    return SeatPickerSheet::kDefaultMaxNumber;
}

} // namespace

SeatPickerSheet::SeatPickerSheet(QObject *parent)
    : QObject(parent)
    , m_selection(registeredSelection())
    , m_screens(StoreInfoManager::seatScreens())
{
    const QString stored = m_selection ? m_selection->seatScreen() : QString();
    // A stored screen that the store settings no longer list is not taken over. With several
    // screens and no valid stored one, m_screen stays empty and ready() stays false until the
    // diner picks.
    if (!stored.isEmpty() && m_screens.contains(stored))
        m_screen = stored;
    else if (m_screens.size() == 1)
        m_screen = m_screens.first();
    if (m_selection)
        m_timing = m_selection->serveTiming();
}

QCoro::Task<bool> SeatPickerSheet::show()
{
    co_await platform::Notices::instance().showBottomSheet(QUrl(QString::fromLatin1(kPage)));
    // Looked up only after the wait, so no pointer is held while the sheet is open; without a
    // controller the answer is false.
    auto *selection = registeredSelection();
    co_return selection && selection->hasSeat();
}

QStringList SeatPickerSheet::rows() const
{
    return ServiceSelectionController::seatRowsFor(StoreInfoManager::seatRangeFor(m_screen));
}

int SeatPickerSheet::maxNumber() const
{
    return maxNumberOf(StoreInfoManager::seatRangeFor(m_screen));
}

bool SeatPickerSheet::ready() const
{
    return !m_screen.isEmpty() && !m_row.isEmpty() && !m_seatNumber.isEmpty()
        && !m_timing.isEmpty();
}

QString SeatPickerSheet::timingText() const
{
    return timingTextFor(m_timing);
}

QString SeatPickerSheet::timingTextFor(const QString &timing)
{
    if (timing == QLatin1String(kTimingAsap))
        return tr("ASAP");
    if (timing == QLatin1String(kTimingBreak))
        return tr("Break time");
    return timing;
}

QString SeatPickerSheet::mainButtonText() const
{
    if (ready())
        return tr("Continue");
    if (!m_seatNumber.isEmpty())
        return tr("Choose when you want it");
    return tr("Choose your seat");
}

QString SeatPickerSheet::rowStepTitle() const
{
    if (m_row.isEmpty())
        return tr("Choose your row, then your seat");
    return tr("Row ") + m_row + tr(" - now choose your seat");
}

void SeatPickerSheet::pickScreen(const QString &screen)
{
    m_screen = screen;
    const auto range = StoreInfoManager::seatRangeFor(screen);
    if (!m_row.isEmpty() && !ServiceSelectionController::seatRowsFor(range).contains(m_row))
        m_row.clear();
    bool whole = false;
    const int number = m_seatNumber.toInt(&whole);
    // With a new maximum of 30, seat 45 is cleared and seat 12 stays, provided its row survived.
    // Text that is not a whole number counts as 0, so the maximum never clears it.
    if (m_row.isEmpty() || (whole ? number : 0) > maxNumberOf(range))
        m_seatNumber.clear();
    emit changed();
}

void SeatPickerSheet::pickRow(const QString &row)
{
    m_row = row;
    m_seatNumber.clear();
    emit changed();
}

void SeatPickerSheet::pickNumber(const QString &number)
{
    m_seatNumber = number;
    emit changed();
}

void SeatPickerSheet::pickTiming(const QString &timing)
{
    m_timing = timing;
    emit changed();
}

void SeatPickerSheet::confirm()
{
    if (!ready())
        return;
    // If the controller is gone, the sheet still closes but nothing is stored.
    if (m_selection)
        m_selection->setSeat(composeSeatLabel(m_row, m_seatNumber), m_screen, m_timing);
    platform::Notices::instance().closeTop();
}

void SeatPickerSheet::cancel()
{
    platform::Notices::instance().closeTop();
}

} // namespace corvanta
