/*
 * Restores the saved customer at start-up. onInit() looks up the cart controller and starts
 * loadUserData() in the background, which reads the user record from the preferences and waits for
 * the token from secure storage. The members are then set together and changed() is sent once, so
 * listeners see the complete state.
 */
#include "corvantakiosk/view_models/auth_controller.h"

#include "core_package/json/json_value.h"
#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/common/stack_trace.h"
#include "corvantakiosk/storage/secure_app_storage.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "platform/prefs/preferences.h"

namespace corvanta {

AuthController::AuthController(QObject *parent)
    : AuthController(platform::Preferences::instance(), parent)
{ }

AuthController::AuthController(platform::Preferences &preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
{ }

void AuthController::onInit()
{
    m_cart = platform::ServiceRegistry::instance().find<CartController>();
    runInBackground(loadUserData());
}

QCoro::Task<> AuthController::loadUserData()
{
    QPointer<AuthController> self(this);
    try {
        const std::optional<QString> userData
            = m_preferences.getString(QLatin1String(kUserDataKey));
        auto fetching = SecureAppStorage::instance().getAuthToken();
        const std::optional<QString> token = co_await std::move(fetching);
        // The controller may have been destroyed during the wait; from here on the members are
        // used, so this test must come first.
        if (!self)
            co_return;
        const std::optional<QString> mobile
            = m_preferences.getString(QLatin1String(kUserMobileKey));
        if (!userData || !token)
            co_return;
        // Decoded before anything changes, so a damaged record leaves the state as it was.
        User user = User::fromJson(core::json::parse(*userData));
        m_user = std::move(user);
        m_authToken = *token;
        // The mobile number is optional: without it the user is still signed in, with an empty
        // text.
        m_userMobile = mobile.value_or(QString());
        m_isLoggedIn = true;
        emit changed();
    } catch (...) {
        // No member is touched here, so this is sound even when the controller is already gone.
        diag(QStringLiteral("Error loading user data: ") + describeError(std::current_exception()));
    }
}

} // namespace corvanta
