#pragma once

#include "corvantakiosk/models/user.h"
#include "platform/registry/service_registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace platform {
class Preferences;
}

namespace corvanta {

class CartController;

// The signed-in customer, read back from what an earlier session left in the preferences
// and in secure storage.
class AuthController : public QObject, public platform::Lifecycle
{
    Q_OBJECT
    Q_PROPERTY(bool isLoggedIn READ isLoggedIn NOTIFY changed)
    Q_PROPERTY(QString userMobile READ userMobile NOTIFY changed)
public:
    static constexpr const char *kUserDataKey = "user_data";
    static constexpr const char *kUserMobileKey = "user_mobile";

    // Reads the process-wide preferences unless given another store (tests).
    explicit AuthController(QObject *parent = nullptr);
    explicit AuthController(platform::Preferences &preferences, QObject *parent = nullptr);

    // Needs the cart controller registered; starts loading the saved user without waiting.
    void onInit() override;

    // Takes the saved user only when both the user record and the token are there.
    QCoro::Task<> loadUserData();

    bool isLoggedIn() const { return m_isLoggedIn; }
    QString userMobile() const { return m_userMobile; }
    // Held for the calls that need it; never shown or printed.
    QString authToken() const { return m_authToken; }
    const std::optional<User> &user() const { return m_user; }
    CartController *cartController() const { return m_cart; }

signals:
    void changed();

private:
    platform::Preferences &m_preferences;
    QPointer<CartController> m_cart;
    bool m_isLoggedIn = false;
    QString m_userMobile;
    QString m_authToken;
    std::optional<User> m_user;
};

} // namespace corvanta
