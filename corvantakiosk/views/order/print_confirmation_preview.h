#pragma once

#include <QObject>
#include <QString>

namespace corvanta {

class ApiService;
class AppPaymentScreens;

// A development aid for pictures of the print confirmation, which only a paid order reaches:
// with the environment variable KIOSK_PRINT_CONFIRMATION_PREVIEW set, once the kiosk first shows
// the attract screen, a small order is placed on the back-office (only one on this machine's
// loopback; elsewhere the confirmation opens without an order id) and its confirmation opened
// with a held countdown. The variable holds comma-separated settings: "print=running" (the
// prints never end) or "print=done", "ebill=send" (the e-bill is asked for once the prints are
// done), "staff=1" (the payment counts as unrecorded), "kot=1" (a kitchen ticket to collect).
// Off unless the variable is set.
class PrintConfirmationPreview : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kVariable = "KIOSK_PRINT_CONFIRMATION_PREVIEW";

    // Installs the preview as a child of `screens` when the variable is set.
    static void installFromEnvironment(AppPaymentScreens *screens, ApiService *api);

    PrintConfirmationPreview(QString settings, AppPaymentScreens *screens, ApiService *api);

private:
    void open();
    QString setting(const QString &name) const;

    QString m_settings;
    AppPaymentScreens *m_screens = nullptr;
    ApiService *m_api = nullptr;
};

} // namespace corvanta
