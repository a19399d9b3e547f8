/*
 * Fills the about page's texts and opens its e-mail and website links. start sets the version at
 * once and then leaves the settings request running; its answer writes the company texts and emits
 * textsChanged. The link methods build an address from the texts as they stand at the tap and pass
 * it to launchUrl. The requests can outlast the controller, so the coroutines own copies of their
 * strings and reach the controller through a QPointer.
 */
#include "corvantakiosk/views/about/about_application_controller.h"

#include "corvantakiosk/config/installation_settings.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "platform/channels/method_channel.h"
#include "platform/navigation/notices.h"
#include "platform/registry/service_registry.h"

#include "corvantakiosk/models/settings.h"

#include <QPointer>
#include <QVariantMap>

#include <functional>

namespace corvanta {

namespace {

// Asks the system whether the link can be opened, then opens it; otherwise a notice names
// `shown`, the text the page handed over.
QCoro::Task<void> launchUrl(QString url, QString shown)
{
    // Stays false when the system refuses the link, when the launch reports failure and when the
    // channel throws, so the one test after the catch gives the same notice for all three.
    bool launched = false;
    try {
        platform::MethodChannel channel(QStringLiteral("url_launcher"));
        const QVariant arguments(QVariantMap {{QStringLiteral("url"), url}});
        const QString canLaunch = QStringLiteral("canLaunch");
        auto asking = channel.invokeMethod(canLaunch, arguments);
        const QVariant can = co_await asking;
        if (can.toBool()) {
            const QString launch = QStringLiteral("launch");
            auto opening = channel.invokeMethod(launch, arguments);
            const QVariant opened = co_await opening;
            launched = opened.toBool();
        }
    } catch (const std::exception &error) {
        diag(QStringLiteral("Link could not be opened: ") + QString::fromUtf8(error.what()));
    }
    if (!launched) {
        platform::Notices::instance().showNotice(
            QStringLiteral("Could not launch ") + shown, QString());
    }
}

// Takes `self` and `apply` by value, so the coroutine's own frame keeps them while it waits, even
// if the controller is destroyed. `api` is a plain pointer and must stay alive until the answer is
// in.
QCoro::Task<void> loadCompanyInfo(ApiService *api, QPointer<AboutApplicationController> self,
    std::function<void(const Settings &)> apply)
{
    if (!api) {
        diag(QStringLiteral("Company info not loaded: no REST client is registered"));
        co_return;
    }
    try {
        auto fetching = api->fetchSettings();
        const Settings settings = co_await fetching;
        if (self)
            apply(settings);
    } catch (const std::exception &error) {
        diag(QStringLiteral("Error loading company info: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace

AboutApplicationController::AboutApplicationController(QObject *parent)
    : AboutApplicationController(
        platform::ServiceRegistry::instance().tryFind<ApiService>(), parent)
{ }

AboutApplicationController::AboutApplicationController(ApiService *api, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_nameText(QStringLiteral("Loading..."))
    , m_emailText(QStringLiteral("Loading..."))
{ }

QString AboutApplicationController::websiteAddress(const QString &website)
{
    return website.startsWith(QLatin1String("http")) ? website
                                                     : QStringLiteral("https://") + website;
}

void AboutApplicationController::start()
{
    // A repeated call does nothing, so a load that failed is not tried again by this controller
    // and its company texts stay as they were.
    if (m_started)
        return;
    m_started = true;
    _loadAppInfo();
    // Dropping the task does not cancel the load: a QCoro coroutine starts at once and runs on
    // after its Task object is gone.
    auto loading = _loadCompanyInfo();
    Q_UNUSED(loading);
}

void AboutApplicationController::_loadAppInfo()
{
    m_versionText = QStringLiteral(KIOSK_APP_VERSION);
    emit textsChanged();
}

QCoro::Task<void> AboutApplicationController::_loadCompanyInfo()
{
    // This method is no coroutine itself; it builds the callback and passes on the task of the
    // free function. The callback captures the QPointer and not `this`, which could dangle by the
    // time the settings arrive.
    QPointer<AboutApplicationController> self(this);
    return loadCompanyInfo(m_api, self, [self](const Settings &settings) {
        if (!self)
            return;
        // An empty name or e-mail gets a fallback, while an empty website stays empty. The signal
        // comes after all three are set, so bindings never read a half-updated set.
        self->m_nameText
            = settings.companyName.isEmpty() ? QStringLiteral("Corvanta") : settings.companyName;
        self->m_emailText = settings.companyEmail.isEmpty()
            ? InstallationSettings::current().aboutFallbackSupportEmail
            : settings.companyEmail;
        self->m_websiteText = settings.companyWebsite;
        emit self->textsChanged();
    });
}

void AboutApplicationController::openEmail()
{
    const QString url = QStringLiteral("mailto:") + m_emailText;
    // The full address serves as the shown text too, so a failure notice includes the "mailto:"
    // part; openWebsite shows the website without the scheme it may have added.
    auto task = launchUrl(url, url);
    Q_UNUSED(task);
}

void AboutApplicationController::openWebsite()
{
    auto task = launchUrl(websiteAddress(m_websiteText), m_websiteText);
    Q_UNUSED(task);
}

} // namespace corvanta
