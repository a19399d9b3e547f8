#pragma once

#include "core_package/json/json_value.h"

#include <QCoro/QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickImageProvider>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace corvanta {

class ApiService;
class PaymentController;

// Every wait of the QR payment dialog; tests run them in milliseconds.
struct QrPaymentDurations
{
    int countdownSeconds = 420;
    std::chrono::milliseconds tick {1000};
    std::chrono::milliseconds poll {15000};
    std::chrono::milliseconds backgroundPoll {60000};
    std::chrono::milliseconds debounce {500};
    std::chrono::milliseconds demoDelay {15000};
    std::chrono::milliseconds probeLimit {3000};
    std::chrono::milliseconds closePause {150};
};

// Name lookup of the dialog's connectivity probe; the system resolver unless a test gives its
// own.
using QrProbeLookup = std::function<QCoro::Task<QList<QHostAddress>>(QString hostName)>;

struct QrPaymentOptions
{
    QrPaymentDurations durations;
    // The host the probe looks up; empty: the installation's "qr_probe_host".
    QString probeHost;
    QrProbeLookup lookup;
    // Demo build; none: DemoModeService::isDemoBuild().
    std::optional<bool> demoBuild;
};

// The UPI QR payment dialog's state: it asks the back-office for a payment QR code of a placed
// order, counts down while the code is shown, polls the code's status and watches the pushed
// payment events, and settles the order once the back-office says it is paid. The dialog's QML
// (QrPaymentDialog.qml) only draws it and calls retry() and requestCancel().
//
// A pushed "payment-confirmed" event is only a trigger: it asks the back-office for the code's
// status at once, and only a status reply that reads paid settles the order.
class QrPaymentModal : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by ResponsivePaymentHelper::showQrPayment")
    Q_PROPERTY(QString orderSerialNo READ orderSerialNo CONSTANT)
    Q_PROPERTY(double amount READ amount CONSTANT)
    // The currency symbol followed by the amount with two decimals.
    Q_PROPERTY(QString amountText READ amountText CONSTANT)
    Q_PROPERTY(int remainingSeconds READ remainingSeconds NOTIFY remainingSecondsChanged)
    Q_PROPERTY(QString formattedTime READ formattedTime NOTIFY remainingSecondsChanged)
    // No time remains: the code is drawn expired.
    Q_PROPERTY(bool expired READ expired NOTIFY remainingSecondsChanged)
    // 60 s or less remain: the countdown is drawn in red.
    Q_PROPERTY(bool urgent READ urgent NOTIFY remainingSecondsChanged)
    // "success", "loading", "error" or "qr": which view the dialog shows.
    Q_PROPERTY(QString view READ view NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool paid READ paid NOTIFY stateChanged)
    Q_PROPERTY(bool demo READ demo NOTIFY stateChanged)
    Q_PROPERTY(bool retryAllowed READ retryAllowed NOTIFY stateChanged)
    // The error view with no retry left offers "Cancel Order", so the diner is never stuck.
    Q_PROPERTY(bool errorOffersCancel READ errorOffersCancel NOTIFY stateChanged)
    Q_PROPERTY(int failedAttempts READ failedAttempts NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString gateway READ gateway NOTIFY stateChanged)
    Q_PROPERTY(QString imageUrl READ imageUrl NOTIFY stateChanged)
    Q_PROPERTY(QString qrText READ qrText NOTIFY stateChanged)
    Q_PROPERTY(bool cashfree READ cashfree NOTIFY stateChanged)
    // What the code box shows: a code drawn by the kiosk or decoded bytes (an "image://qrpay/"
    // address), or the gateway's picture address; codeIsDrawn tells the first two apart.
    Q_PROPERTY(QUrl codeSource READ codeSource NOTIFY stateChanged)
    Q_PROPERTY(bool codeIsDrawn READ codeIsDrawn NOTIFY stateChanged)
    // The footer's gateway mark: a logo (with its caption when it does not load) while no QR
    // text is shown, else the name; in the gateway's brand colour.
    Q_PROPERTY(bool gatewayShowsLogo READ gatewayShowsLogo NOTIFY stateChanged)
    Q_PROPERTY(QUrl gatewayLogo READ gatewayLogo NOTIFY stateChanged)
    Q_PROPERTY(QString gatewayName READ gatewayName NOTIFY stateChanged)
    Q_PROPERTY(QString gatewayBrand READ gatewayBrand NOTIFY stateChanged)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY closed)

public:
    using Json = core::json::Json;

    static constexpr int kCountdownSeconds = 420;
    static constexpr int kMaxFailedAttempts = 3;
    static constexpr const char *kPage = "qrc:/qt/qml/Corvanta/views/order/QrPaymentDialog.qml";
    static constexpr const char *kCancelPage
        = "qrc:/qt/qml/Corvanta/views/order/QrCancelConfirmation.qml";

    using Durations = QrPaymentDurations;
    using Lookup = QrProbeLookup;
    using Options = QrPaymentOptions;

    QrPaymentModal(QString orderReference, QString orderSerialNo, double amount,
        Options options = {}, QObject *parent = nullptr);
    ~QrPaymentModal() override;

    QString orderReference() const { return m_orderReference; }
    QString orderSerialNo() const { return m_orderSerialNo; }
    double amount() const { return m_amount; }
    QString amountText() const;
    int remainingSeconds() const { return m_remaining; }
    QString formattedTime() const { return formatTime(m_remaining); }
    bool expired() const { return m_remaining <= 0; }
    bool urgent() const { return m_remaining <= 60; }
    QString view() const;
    bool loading() const { return m_loading; }
    bool paid() const { return m_paid; }
    bool demo() const { return m_demo; }
    bool retryAllowed() const { return m_retryAllowed; }
    bool errorOffersCancel() const;
    int failedAttempts() const { return m_failedAttempts; }
    QString errorText() const { return m_errorText.value_or(QString()); }
    bool hasError() const { return m_errorText.has_value(); }
    bool active() const { return m_active; }
    QString qrId() const { return m_qrId.value_or(QString()); }
    QString gateway() const { return m_gateway; }
    QString imageUrl() const { return m_imageUrl.value_or(QString()); }
    QString qrText() const { return m_qrText.value_or(QString()); }
    bool cashfree() const { return m_cashfree; }
    QByteArray imageBytes() const { return m_imageBytes.value_or(QByteArray()); }
    QUrl codeSource() const;
    bool codeIsDrawn() const;
    bool gatewayShowsLogo() const { return !m_qrText; }
    QUrl gatewayLogo() const;
    QString gatewayName() const;
    // "cashfree", "razorpay", "paytm" or "phonepe": whose brand colour the name takes.
    QString gatewayBrand() const;
    bool isOpen() const { return m_open; }
    // The link the demo build draws as its code.
    QString demoLink() const;
    // Which timers run, for tests.
    bool countdownRunning() const { return m_countdown.isActive(); }
    bool pollRunning() const { return m_poll.isActive(); }
    std::chrono::milliseconds pollInterval() const
    {
        return std::chrono::milliseconds(m_poll.interval());
    }
    bool pushWatched() const { return bool(m_pushWatch); }

    // The asset address of a bundled picture ("images/gpay-logo.png").
    Q_INVOKABLE QUrl assetUrl(const QString &relativePath) const;

    // 420 gives "07:00", 61 gives "01:01".
    static QString formatTime(int seconds);
    // The card's width on a screen of this width: 450 on one wider than 800, else 90 %.
    Q_INVOKABLE static double cardWidth(double screenWidth);
    Q_INVOKABLE static double cardMargin(double screenWidth);
    // The picture of a Cashfree reply's "image_url": the part after the last comma when it
    // holds one, as standard base64. Raises std::invalid_argument when it is not base64.
    static QByteArray decodeBase64QrImage(const QString &text);

    // Starts the dialog: lifecycle and push watchers, then the first generation.
    void start();
    // "Retry" and "Retry Payment": a new generation while fewer than three attempts failed.
    Q_INVOKABLE void retry();
    // "Cancel Order" (of the code view, and of the error view once no retry is left): asks
    // first; on yes the dialog closes, the diner's side of the order is
    // cleared and the menu is shown. Nothing is sent to the back-office.
    Q_INVOKABLE void requestCancel();
    // Closes the dialog for whatever reason: every timer and watcher stops.
    void close();

    // What the application's lifecycle reports.
    void applicationStateChanged(Qt::ApplicationState state);

    // The id of the dialog the notice service shows this state in (none in tests that open
    // no dialog).
    void setDialogId(int id) { m_dialogId = id; }

    // Awaitable by tests: the last generation, retry or cancel started.
    QCoro::Task<> _generateQrCode();
    QCoro::Task<> _showCancelConfirm();
    QCoro::Task<bool> _checkConnectivity();
    QCoro::Task<> _checkPaymentStatus();

signals:
    void stateChanged();
    void remainingSecondsChanged();
    void closed();
    // "light", "selection" or "heavy": the feedback a device with a vibrator would give.
    void haptic(const QString &kind);

private:
    enum class Source { poll, push };

    void _startTimer();
    void _startStatusChecking();
    void _checkPaymentStatusWithDebounce();
    QCoro::Task<> _askStatus(Source source, QString pushTransaction);
    void _onPaymentEvent();
    void _pauseStatusChecking();
    void _resumeStatusChecking();
    void _cleanupTimers();
    void _markPaid();
    void _setFailure(const QString &text, bool countsAsAttempt);
    QCoro::Task<> _handlePaymentSuccess(QString transactionId);
    void _onDemoTimer();
    void _traceView();
    QString drawnId() const;

    const QString m_orderReference;
    const QString m_orderSerialNo;
    const double m_amount;
    Options m_options;
    ApiService *m_api = nullptr; // a permanent registry entry
    QPointer<PaymentController> m_payment;
    QString m_probeHost;

    int m_remaining = kCountdownSeconds;
    bool m_loading = true;
    std::optional<QString> m_errorText;
    bool m_retryAllowed = false;
    int m_failedAttempts = 0;
    bool m_paid = false;
    bool m_demo = false;
    bool m_active = true;
    bool m_open = true;
    bool m_generating = false;
    bool m_statusInFlight = false;
    std::optional<QString> m_qrId;
    QString m_gateway = QStringLiteral("razorpay");
    std::optional<QString> m_imageUrl;
    std::optional<QString> m_qrText;
    bool m_cashfree = false;
    std::optional<QByteArray> m_imageBytes;
    quint64 m_generation = 0; // tells decoded pictures of successive codes apart

    QTimer m_countdown;
    QTimer m_poll;
    QTimer m_debounce;
    QTimer m_demoTimer;
    QMetaObject::Connection m_pushWatch;
    QMetaObject::Connection m_lifecycleWatch;
    QMetaObject::Connection m_navigationWatch;
    std::optional<int> m_dialogId;
    std::optional<int> m_cancelDialogId;
    QString m_tracedView;
};

// Opens the QR payment dialog.
class ResponsivePaymentHelper
{
public:
    ResponsivePaymentHelper() = delete;

    // Opens QrPaymentModal as a dialog over the current screen that a tap outside does not
    // close, and returns at once. The dialog's state is the returned object, which lives until
    // the dialog closes.
    static QrPaymentModal *showQrPayment(
        const QString &orderReference, const QString &orderSerialNo, double amount);

    // The options of the dialogs opened from now on (tests and development runs).
    static void setOptions(QrPaymentModal::Options options);
    static QrPaymentModal::Options options();
    // The dialog open now, if any.
    static QrPaymentModal *current();

    // Development starts (pictures, benchmarks): with KIOSK_PAY_ONLINE set, the online road
    // is taken for the saved cart once the kiosk first shows KIOSK_OPEN_ROUTE (else "/home")
    // and KIOSK_PAY_ONLINE milliseconds have passed (500 when it is not a number),
    // KIOSK_QR_COUNTDOWN gives the countdown's seconds and KIOSK_QR_DEMO shows the demo build's
    // dialog. Off unless KIOSK_PAY_ONLINE is set.
    static void installDevelopmentStart();
};

// The engine's provider of the dialog's drawn codes ("image://qrpay/code/<text>", drawn with
// the receipt printer's QR drawing) and of the pictures a Cashfree reply carries
// ("image://qrpay/bytes/<key>", registered by the dialog while it is open).
class QrImageProvider : public QQuickImageProvider
{
public:
    static constexpr const char *kProviderId = "qrpay";

    QrImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    static QUrl codeUrl(const QString &text);
    static QUrl bytesUrl(const QString &key);
    static void putBytes(const QString &key, const QByteArray &bytes);
    static void forgetBytes(const QString &key);
};

} // namespace corvanta
