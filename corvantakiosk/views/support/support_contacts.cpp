/*
 * Supplies the support cards and opens the mail or telephone application when one is tapped. The
 * cards show the contacts of EnvironmentConfig, while a tap builds its address from the company
 * contacts of AppConfig, so the two can differ. A tap runs through launch() into a detached
 * coroutine, which awaits the platform's launcher and turns a refusal into an error report and the
 * launchFailed signal.
 */
#include "corvantakiosk/views/support/support_contacts.h"

#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/config/environment_config.h"
#include "platform/channels/method_channel.h"

#include <QPointer>
#include <QUrl>
#include <QVariantMap>

namespace corvanta {

namespace {

// A free coroutine: its arguments live in its own frame while the launcher answers. A refused
// launch is an uncaught error of the tap: the application's error handler logs it.
QCoro::Task<void> launchAndReport(QPointer<SupportContacts> self, QString address)
{
    try {
        auto launching = SupportContacts::_launchUrl(address);
        co_await launching;
    } catch (const std::exception &error) {
        // Has to be called inside the handler, where current_exception() still refers to the
        // launch error.
        ErrorGuard::report(std::current_exception());
        // The page may have closed while the launcher was answering; the error is reported either
        // way, but the signal needs a living object.
        if (self)
            emit self->launchFailed(QString::fromUtf8(error.what()));
    }
}

} // namespace

SupportContactModel::SupportContactModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

int SupportContactModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: two rows under the root and none under a card.
    return parent.isValid() ? 0 : 2;
}

QVariant SupportContactModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // checkIndex() has already limited the row to 0 or 1, so anything but 0 is the telephone card.
    const bool email = index.row() == 0;
    switch (role) {
    case KindRole:
        return email ? QStringLiteral("email") : QStringLiteral("phone");
    case TitleRole:
    case Qt::DisplayRole:
        return email ? QStringLiteral("Email Support") : QStringLiteral("Phone Support");
    case ValueRole:
        return email ? SupportContacts::supportEmail() : SupportContacts::supportPhone();
    default:
        return {};
    }
}

QHash<int, QByteArray> SupportContactModel::roleNames() const
{
    return {{KindRole, "kind"}, {TitleRole, "title"}, {ValueRole, "value"}};
}

SupportContacts::SupportContacts(QObject *parent)
    : QObject(parent)
    , m_cards(this)
{ }

QString SupportContacts::supportPhone()
{
    return EnvironmentConfig::supportPhone();
}

QString SupportContacts::supportEmail()
{
    return EnvironmentConfig::supportEmail();
}

QString SupportContacts::emailAddress()
{
    return QStringLiteral("mailto:") + AppConfig::companyEmail();
}

QString SupportContacts::phoneAddress()
{
    QString digits;
    for (const QChar c : AppConfig::companyPhone()) {
        // Compares with '0' to '9' because QChar::isDigit() would also accept digits of other
        // scripts. "(030) 123-45" becomes "tel:03012345".
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    return QStringLiteral("tel:") + digits;
}

QCoro::Task<void> SupportContacts::_launchUrl(QString address)
{
    const QUrl url(address);
    platform::MethodChannel channel(QStringLiteral("url_launcher"));
    const QString method = QStringLiteral("launch");
    const QVariantMap arguments {{QStringLiteral("url"), url.toString()}};
    auto call = channel.invokeMethod(method, QVariant(arguments));
    const QVariant launched = co_await call;
    // An empty reply converts to false and so counts as a refusal, just like an explicit false.
    if (!launched.toBool())
        throw LaunchError(("Could not launch " + address).toStdString());
}

void SupportContacts::openEmail()
{
    launch(emailAddress());
}

void SupportContacts::openPhone()
{
    launch(phoneAddress());
}

void SupportContacts::open(const QString &kind)
{
    if (kind == QStringLiteral("email"))
        openEmail();
    else if (kind == QStringLiteral("phone"))
        openPhone();
}

void SupportContacts::launch(const QString &address)
{
    // Dropping the task does not stop the coroutine; its frame lives until it finishes.
    auto task = launchAndReport(QPointer<SupportContacts>(this), address);
    Q_UNUSED(task);
}

} // namespace corvanta
