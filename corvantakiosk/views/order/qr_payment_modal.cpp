/*
 * Runs the QR payment dialog of one order, from generating the code to the recorded payment.
 * start() connects the watchers and, after a connectivity probe, asks for a code; a code on show
 * runs a countdown and a poll timer, and a pushed confirmation prompts one more status query.
 * Polls and pushes meet in _askStatus(), where a paid reply sets m_paid and leads to
 * _handlePaymentSuccess(), which records the payment, closes the dialog and hands the printing to
 * the confirmation screen. Coroutines may resume after the dialog closed or was deleted, hence the
 * repeated tests of self, m_open and m_paid. The image provider at the end serves the code
 * pictures.
 */
#include "corvantakiosk/views/order/qr_payment_modal.h"

#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/config/installation_settings.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/services/mqtt_payment_event.h"
#include "corvantakiosk/storage/demo_mode_service.h"
#include "corvantakiosk/utils/app_assets.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/utils/money_text.h"
#include "corvantakiosk/utils/with_timeout.h"
#include "corvantakiosk/view_models/payment_controller.h"
#include "corvantakiosk/view_models/payment_screens.h"

#include "core_package/json/json.h"
#include "platform/clock/clock.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/notices.h"
#include "platform/navigation/route_trace.h"
#include "platform/registry/service_registry.h"
#include "thermal_printing/receipt/receipt_images.h"

#include <QCoro/QCoroTimer>
#include <QGuiApplication>
#include <QHash>
#include <QHostInfo>
#include <QMutex>

#include <algorithm>
#include <climits>

#include <stdexcept>

namespace corvanta {

namespace cj = core::json;

namespace {

// Rethrows the stored exception, as that is the way to get at its type and text; one not derived
// from std::exception gets a fixed wording.
QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QString millisecondsNow()
{
    return QString::number(platform::Clock::current().now().toMSecsSinceEpoch());
}

// A member of a generation reply that must be a text or none; another kind raises.
std::optional<QString> textOrNone(const cj::Json &map, std::string_view key)
{
    // A missing key and an explicit null are the same to the caller. A number such as 12 is not
    // turned into text but raises, which ends the generation in its failure path.
    const cj::Json *value = cj::find(map, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        throw cj::JsonTypeError(QString::fromUtf8(key.data(), qsizetype(key.size())),
            QStringLiteral("text"), cj::kindName(*value));
    return cj::textOf(*value);
}

QCoro::Task<QList<QHostAddress>> systemLookup(QString hostName)
{
    // Shared by the coroutine and the lookup's callback, so that it stays alive for whichever of
    // the two finishes last.
    struct State
    {
        CompletionSignal signal;
        QList<QHostAddress> addresses;
        QString error;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    QHostInfo::lookupHost(hostName, &state->signal, [state](const QHostInfo &info) {
        state->addresses = info.addresses();
        if (info.error() != QHostInfo::NoError)
            state->error = info.errorString();
        state->done = true;
        emit state->signal.finished();
    });
    // The lookup may have called back already. Its signal would then be over before the wait
    // began, and waiting for it would not end.
    if (!state->done) {
        auto waiting = qCoro(&state->signal, &CompletionSignal::finished);
        co_await std::move(waiting);
    }
    // The callback only notes the error; it is raised here, inside the coroutine, so that it
    // reaches whoever awaits the lookup.
    if (!state->error.isEmpty())
        throw std::runtime_error(state->error.toStdString());
    co_return state->addresses;
}

// The pictures of Cashfree replies, by key, while their dialog is open.
struct PictureStore
{
    // Guards the map below: Qt Quick may ask an image provider for a picture from a loading thread
    // while the dialog adds or removes one.
    QMutex mutex;
    QHash<QString, QByteArray> bytes;
};

PictureStore &pictures()
{
    static PictureStore store;
    return store;
}

// One set of options for the process: setOptions() and the development start change it, and each
// dialog opened by showQrPayment() gets its own copy.
QrPaymentModal::Options &defaultOptions()
{
    static QrPaymentModal::Options options;
    return options;
}

QPointer<QrPaymentModal> &openModal()
{
    // Turns null by itself when the dialog is deleted, so a finished dialog leaves no dangling
    // pointer behind.
    static QPointer<QrPaymentModal> modal;
    return modal;
}

} // namespace

// ---- state --------------------------------------------------------------------------------

QrPaymentModal::QrPaymentModal(
    QString orderReference, QString orderSerialNo, double amount, Options options, QObject *parent)
    : QObject(parent)
    , m_orderReference(std::move(orderReference))
    , m_orderSerialNo(std::move(orderSerialNo))
    , m_amount(amount)
    , m_options(std::move(options))
{
    // Both look-ups may find nothing. The dialog is built all the same, and the absence shows
    // where the service is needed: a missing ApiService, for one, ends the generation as a failed
    // attempt.
    auto &registry = platform::ServiceRegistry::instance();
    m_api = registry.tryFind<ApiService>();
    m_payment = registry.tryFind<PaymentController>();
    m_probeHost = m_options.probeHost;
    // A host given in the options wins over the installation's setting. If neither yields one the
    // host stays empty, and _checkConnectivity() then reports the kiosk as offline.
    if (m_probeHost.isEmpty()) {
        try {
            m_probeHost = InstallationSettings::current().qrProbeHost;
        } catch (const std::exception &error) {
            diag(QStringLiteral("QR payment: no probe host: ") + QString::fromUtf8(error.what()));
        }
    }
    if (!m_options.lookup)
        m_options.lookup = systemLookup;
    m_remaining = m_options.durations.countdownSeconds;

    m_countdown.setTimerType(Qt::PreciseTimer);
    connect(&m_countdown, &QTimer::timeout, this, [this] {
        // The tick that takes the number from 1 to 0 also runs the expiry below, so the code
        // expires in that same call and not one tick later.
        if (m_remaining >= 1) {
            --m_remaining;
            emit remainingSecondsChanged();
            if (m_remaining == 30)
                emit haptic(QStringLiteral("selection"));
        }
        if (m_remaining <= 0) {
            // The debounce timer may still be running here; the query it starts is dropped by
            // _askStatus(), which refuses polls once no time remains. A pushed confirmation is
            // still followed up after the expiry.
            m_countdown.stop();
            m_poll.stop();
            if (!m_paid) {
                m_retryAllowed = m_failedAttempts < kMaxFailedAttempts;
                emit stateChanged();
            }
        }
    });
    connect(&m_poll, &QTimer::timeout, this, &QrPaymentModal::_checkPaymentStatusWithDebounce);
    m_debounce.setSingleShot(true);
    connect(
        &m_debounce, &QTimer::timeout, this, [this] { runInBackground(_checkPaymentStatus()); });
    m_demoTimer.setSingleShot(true);
    connect(&m_demoTimer, &QTimer::timeout, this, &QrPaymentModal::_onDemoTimer);
    connect(this, &QrPaymentModal::stateChanged, this, &QrPaymentModal::_traceView);
    // Expiry depends on the remaining seconds and the other views on the state, so the trace has
    // to listen to both signals.
    connect(this, &QrPaymentModal::remainingSecondsChanged, this, &QrPaymentModal::_traceView);
}

// The development trace names each view as it comes ("qr-view qr", "qr-view expired").
void QrPaymentModal::_traceView()
{
    // view() does not tell an expired code from a live one, nor a final error from one that can be
    // retried; the two tests below split them for the trace.
    QString shown = m_open ? view() : QStringLiteral("closed");
    if (shown == QLatin1String("qr") && expired())
        shown = QStringLiteral("expired");
    if (shown == QLatin1String("error") && !m_retryAllowed)
        shown = QStringLiteral("error-final");
    // The countdown calls this with every second, so without the comparison the same view would be
    // noted again and again.
    if (shown == m_tracedView)
        return;
    m_tracedView = shown;
    platform::RouteTrace::note(QStringLiteral("qr-view ") + shown);
}

QrPaymentModal::~QrPaymentModal()
{
    if (m_open) {
        // Nothing listens any more: the dialog and its watchers are simply taken down.
        const QSignalBlocker quiet(this);
        close();
    }
    // Each new code removes the bytes of the one before it, so the current generation's key is the
    // last that can be left in the store.
    QMutexLocker lock(&pictures().mutex);
    pictures().bytes.remove(drawnId());
}

QString QrPaymentModal::amountText() const
{
    return MoneyText::amount(m_amount, AppConfig::currencySymbol());
}

QString QrPaymentModal::view() const
{
    // The order of the tests is the priority. After a failure the old code's data is still held,
    // but the error text is tested first and hides it; a payment outranks everything.
    if (m_paid)
        return QStringLiteral("success");
    if (m_loading)
        return QStringLiteral("loading");
    if (m_errorText)
        return QStringLiteral("error");
    if (m_imageUrl || m_qrText || m_demo)
        return QStringLiteral("qr");
    // Nothing has been generated yet, as in the moments while the first connectivity probe runs.
    return QStringLiteral("loading");
}

bool QrPaymentModal::errorOffersCancel() const
{
    return view() == QLatin1String("error") && !m_retryAllowed;
}

QString QrPaymentModal::formatTime(int seconds)
{
    // 125 gives "02:05" and a negative number "00:00". There is no field for hours: 3725 gives
    // "62:05".
    seconds = std::max(0, seconds);
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

double QrPaymentModal::cardWidth(double screenWidth)
{
    // A width of exactly 800 still takes the proportional branch and gives 720, while 801 gives
    // the fixed 450.
    return screenWidth > 800 ? 450.0 : screenWidth * 0.9;
}

double QrPaymentModal::cardMargin(double screenWidth)
{
    return screenWidth > 800 ? 40.0 : 20.0;
}

QString QrPaymentModal::demoLink() const
{
    // Stands when the setting is empty and also when the settings cannot be read.
    QString payee = QStringLiteral("kiosk.demo@upi");
    try {
        if (const QString configured = InstallationSettings::current().qrDemoPayee;
            !configured.isEmpty())
            payee = configured;
    } catch (const std::exception &) {
        // The demo link keeps its own payee.
    }
    return QStringLiteral("upi://pay?pa=") + payee + QStringLiteral("&am=")
        + cj::decimalText(m_amount) + QStringLiteral("&cu=INR");
}

QString QrPaymentModal::drawnId() const
{
    // The object's address keeps two dialogs apart that exist at the same time. The generation
    // gives each new code another URL, since Qt Quick caches pictures by URL and could otherwise
    // go on showing the former code.
    return QStringLiteral("%1-%2").arg(quintptr(this), 0, 16).arg(m_generation);
}

QUrl QrPaymentModal::codeSource() const
{
    // The first match wins, so a reply with both a text and an image is drawn from the text.
    // codeIsDrawn() lists the same first three cases and must be changed together with this.
    if (m_demo)
        return QrImageProvider::codeUrl(demoLink());
    if (m_qrText)
        return QrImageProvider::codeUrl(*m_qrText);
    if (m_cashfree && m_imageBytes)
        return QrImageProvider::bytesUrl(drawnId());
    if (m_imageUrl)
        return QUrl(*m_imageUrl);
    return {};
}

bool QrPaymentModal::codeIsDrawn() const
{
    return m_demo || m_qrText || (m_cashfree && m_imageBytes);
}

QUrl QrPaymentModal::gatewayLogo() const
{
    return assetUrl(m_gateway == QLatin1String("cashfree")
            ? QStringLiteral("images/cashfree-logo.png")
            : QStringLiteral("images/razorpay-logo.png"));
}

QString QrPaymentModal::gatewayName() const
{
    // Whether the code came as a text decides which two names are possible; the second of each
    // pair stands for any gateway that does not match the first.
    if (!m_qrText)
        return m_gateway == QLatin1String("cashfree") ? QStringLiteral("Cashfree")
                                                      : QStringLiteral("Razorpay");
    return m_gateway == QLatin1String("paytm") ? QStringLiteral("Paytm")
                                               : QStringLiteral("PhonePe");
}

QString QrPaymentModal::gatewayBrand() const
{
    return gatewayName().toLower();
}

QUrl QrPaymentModal::assetUrl(const QString &relativePath) const
{
    return appAssetUrl(relativePath);
}

QByteArray QrPaymentModal::decodeBase64QrImage(const QString &text)
{
    // Cuts off a data-URL prefix: of "data:image/png;base64,iVBO" the part "iVBO" remains. A comma
    // is not part of the base64 alphabet, so the last one cannot lie inside the payload; a text
    // without a comma is taken whole.
    const qsizetype comma = text.lastIndexOf(QLatin1Char(','));
    const QString payload = comma >= 0 ? text.mid(comma + 1) : text;
    // Without the abort flag Qt skips characters that are not base64, and a damaged text would
    // pass as some other sequence of bytes.
    const auto decoded = QByteArray::fromBase64Encoding(
        payload.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        throw std::invalid_argument("the QR image is not valid base64");
    return decoded.decoded;
}

// ---- opening and closing ----------------------------------------------------------------------

void QrPaymentModal::start()
{
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        m_lifecycleWatch = connect(application, &QGuiApplication::applicationStateChanged, this,
            &QrPaymentModal::applicationStateChanged);
    }
    // The idle timer replaces every screen by the attract screen: that closes the dialog too.
    m_navigationWatch = connect(&platform::Navigator::instance(),
        &platform::Navigator::replaceAllRequested, this, [this] { close(); });
    if (m_orderSerialNo.isEmpty()) {
        diag(QStringLiteral("QR payment: the order has no serial number; only polling can "
                            "confirm the payment"));
    } else {
        m_pushWatch = connect(&MqttPaymentEvent::instance(), &MqttPaymentEvent::changed, this,
            &QrPaymentModal::_onPaymentEvent);
    }
    // Started after the watchers are connected, so that a change of screens during the probe or
    // the request still closes the dialog.
    runInBackground(_generateQrCode());
}

void QrPaymentModal::close()
{
    // Closing comes from several sides, such as the navigator, a cancel, a settled payment or the
    // next dialog; after the first call the others do nothing.
    if (!m_open)
        return;
    // Cleared before the dialogs are closed below, so that code set off by their closing finds the
    // dialog shut and a nested close() returns at once.
    m_open = false;
    _cleanupTimers();
    disconnect(m_pushWatch);
    disconnect(m_lifecycleWatch);
    disconnect(m_navigationWatch);
    m_pushWatch = {};
    auto &notices = platform::Notices::instance();
    // The confirmation goes first because it lies on top of the payment dialog. An id may be stale
    // when its dialog was closed elsewhere, hence the look at the list of open ones.
    for (const std::optional<int> &id : {m_cancelDialogId, m_dialogId}) {
        if (id && notices.openDialogIds().contains(*id))
            notices.closeDialog(*id);
    }
    emit closed();
    emit stateChanged();
}

void QrPaymentModal::_cleanupTimers()
{
    // Only the timers stop. m_remaining keeps its value, so a dialog halted with 40 seconds left
    // does not count as expired.
    m_countdown.stop();
    m_poll.stop();
    m_debounce.stop();
    m_demoTimer.stop();
}

void QrPaymentModal::_markPaid()
{
    // Must be set before _handlePaymentSuccess() is called, which returns at once without it.
    // Queries still on their way see it when they resume and give up.
    m_paid = true;
    _cleanupTimers();
    emit haptic(QStringLiteral("heavy"));
    emit stateChanged();
}

void QrPaymentModal::_setFailure(const QString &text, bool countsAsAttempt)
{
    // Being offline uses up no attempt. A failure that counts raises the number first and is then
    // compared with the limit, so the one that reaches kMaxFailedAttempts already withdraws the
    // retry.
    if (countsAsAttempt)
        ++m_failedAttempts;
    m_loading = false;
    m_errorText = text;
    m_retryAllowed = countsAsAttempt ? m_failedAttempts < kMaxFailedAttempts : true;
    emit stateChanged();
}

// ---- generation -------------------------------------------------------------------------------

QCoro::Task<> QrPaymentModal::_generateQrCode()
{
    // m_generating turns away a second tap on retry while a probe or request is under way, so two
    // codes are not asked for at once.
    if (m_failedAttempts >= kMaxFailedAttempts || m_generating || m_paid || !m_open)
        co_return;
    // An explicit option outranks the build's own flag, in either direction.
    const bool demoBuild = m_options.demoBuild.value_or(DemoModeService::isDemoBuild());
    // The demo asks neither the probe host nor the back-office: the code comes from demoLink(),
    // and a single timer plays the part of the payment.
    if (demoBuild) {
        m_demo = true;
        m_loading = false;
        emit stateChanged();
        _startTimer();
        m_demoTimer.start(m_options.durations.demoDelay);
        co_return;
    }

    QPointer<QrPaymentModal> self(this);
    // Set before the first suspension, since another call may come in while the probe waits. Every
    // way out from here on must clear it as long as the object exists, or no later retry would get
    // past the guard above.
    m_generating = true;
    auto probing = _checkConnectivity();
    const bool online = co_await std::move(probing);
    if (!self)
        co_return;
    if (!m_open || m_paid) {
        m_generating = false;
        co_return;
    }
    if (!online) {
        m_generating = false;
        _setFailure(tr("No internet connection. Please check your network and try again."), false);
        co_return;
    }

    // Whatever still runs for the previous code is halted and the time refilled before the request
    // goes out, so an old tick or poll cannot act on the new code.
    m_countdown.stop();
    m_poll.stop();
    m_debounce.stop();
    m_loading = true;
    m_errorText.reset();
    m_retryAllowed = false;
    m_remaining = m_options.durations.countdownSeconds;
    emit remainingSecondsChanged();
    emit stateChanged();

    std::exception_ptr failure;
    try {
        if (!m_api)
            throw std::runtime_error("ApiService is not registered");
        auto pending = m_api->generateQrCode(m_orderReference);
        const ApiResponse reply = co_await std::move(pending);
        if (!self)
            co_return;
        if (!m_open || m_paid) {
            m_generating = false;
            co_return;
        }
        // A reply that reports failure shows the back-office's own message; exceptions further
        // down show the general text instead. Both count as attempts.
        if (!reply.success) {
            m_generating = false;
            _setFailure(reply.message, true);
            co_return;
        }
        const cj::Json body = reply.data.value_or(cj::Json::object());
        const cj::Json *code = cj::find(body, "qr_code");
        if (!code || !code->is_object())
            throw std::invalid_argument("the reply holds no qr_code map");
        const std::optional<QString> id = textOrNone(*code, "id");
        const QString gateway = textOrNone(*code, "gateway").value_or(QStringLiteral("razorpay"));
        const std::optional<QString> image = textOrNone(*code, "image_url");
        const std::optional<QString> text = textOrNone(*code, "qr_string");
        // A code that cannot be shown, or whose status cannot be asked for, could be paid
        // without the kiosk ever learning of it.
        if (!id || id->isEmpty())
            throw std::invalid_argument("the reply names no QR code id");
        if ((!image || image->isEmpty()) && (!text || text->isEmpty()))
            throw std::invalid_argument("the reply holds neither a QR text nor an image");
        const bool isCashfree = gateway == QLatin1String("cashfree");
        std::optional<QByteArray> bytes;
        // Decoded before any member changes: a picture that cannot be read raises here, with the
        // fields of the former code still consistent with each other.
        if (isCashfree && image && !image->isEmpty())
            bytes = decodeBase64QrImage(*image);

        {
            // Must come before the generation is raised, because drawnId() contains it and would
            // then name the new key. The inner block frees the mutex again: putBytes() locks it
            // further down, and a QMutex cannot be locked twice by the same thread.
            QMutexLocker lock(&pictures().mutex);
            pictures().bytes.remove(drawnId());
        }
        ++m_generation;
        m_gateway = gateway;
        m_qrId = id;
        // A kiosk stopped before the payment is recorded asks about this code at its next start.
        if (m_payment)
            m_payment->noteQrCode(*id);
        // Empty texts become none, so that view() and codeSource() need only test for presence.
        m_imageUrl = image && !image->isEmpty() ? image : std::nullopt;
        m_qrText = text && !text->isEmpty() ? text : std::nullopt;
        m_cashfree = isCashfree;
        m_imageBytes = bytes;
        // The bytes have to be in the store before stateChanged() goes out, as that signal lets
        // the page ask for the picture under its new key.
        if (bytes)
            QrImageProvider::putBytes(drawnId(), *bytes);
        m_loading = false;
        m_generating = false;
        emit stateChanged();
        emit haptic(QStringLiteral("light"));
        _startTimer();
        _startStatusChecking();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_generating = false;
    diag(QStringLiteral("QR code generation failed: ") + describe(failure));
    _setFailure(tr("Failed to generate QR code. Please try again."), true);
}

QCoro::Task<bool> QrPaymentModal::_checkConnectivity()
{
    // Host, function and limit are copied to locals and nothing after the wait reads a member, so
    // the probe may finish even when the dialog has been deleted meanwhile.
    const QString host = m_probeHost;
    const Lookup lookup = m_options.lookup;
    const auto limit = m_options.durations.probeLimit;
    // Any exception at all, from a missing host to a failed lookup, means offline to the caller;
    // the log alone tells the causes apart.
    try {
        if (host.isEmpty())
            throw std::runtime_error("no probe host is configured");
        // A lookup cut off by the limit runs on to its end with its own copy of the function.
        auto looking = [](std::shared_ptr<const Lookup> function,
                           QString name) -> QCoro::Task<QList<QHostAddress>> {
            auto inner = (*function)(name);
            co_return co_await std::move(inner);
        }(std::make_shared<const Lookup>(lookup), host);
        auto limited = withTimeout(std::move(looking), limit);
        const QList<QHostAddress> addresses = co_await std::move(limited);
        if (addresses.isEmpty())
            throw std::runtime_error("no address found");
        if (addresses.first().isNull())
            throw std::runtime_error("the first address is empty");
        co_return true;
    } catch (...) {
        diag(QStringLiteral("Connectivity check failed: ") + describe(std::current_exception()));
        co_return false;
    }
}

// ---- countdown and polling --------------------------------------------------------------------

void QrPaymentModal::_startTimer()
{
    m_countdown.start(m_options.durations.tick);
}

void QrPaymentModal::_startStatusChecking()
{
    if (!m_qrId)
        return;
    m_poll.start(m_options.durations.poll);
}

void QrPaymentModal::_checkPaymentStatusWithDebounce()
{
    // A poll does not ask by itself but starts the single-shot debounce timer, and each restart
    // pushes the query back. The debounce therefore has to be shorter than the poll interval, or
    // the query would be put off again and again.
    if (m_paid || m_remaining <= 0)
        return;
    m_debounce.start(m_options.durations.debounce);
}

QCoro::Task<> QrPaymentModal::_checkPaymentStatus()
{
    return _askStatus(Source::poll, QString());
}

QCoro::Task<> QrPaymentModal::_askStatus(Source source, QString pushTransaction)
{
    if (m_paid || !m_open || !m_qrId)
        co_return;
    // Only polls are tied to the countdown and to the app being in front. A pushed confirmation is
    // followed up even when the code has expired on the screen.
    if (source == Source::poll) {
        if (m_remaining <= 0)
            co_return;
        if (!m_active) {
            diag(QStringLiteral("Skipping status check - app in background"));
            co_return;
        }
    }
    QPointer<QrPaymentModal> self(this);
    // A retry may replace m_qrId while the request is out. A paid answer about the former code
    // still settles the order; a "closed" one is compared with this copy and dropped.
    const QString asked = *m_qrId;
    std::optional<QString> transaction;
    try {
        if (!m_api)
            throw std::runtime_error("ApiService is not registered");
        auto pending = m_api->checkQrCodeStatus(asked);
        const ApiResponse reply = co_await std::move(pending);
        if (!self || !m_open || m_paid)
            co_return;
        // An unreadable status changes nothing on the screen; a poll timer that is still running
        // simply asks again.
        if (!reply.success || !reply.data) {
            diag(QStringLiteral("QR status not read: ") + reply.message);
            co_return;
        }
        const cj::Json *status = cj::find(*reply.data, "payment_status");
        if (!status || !status->is_object())
            throw std::invalid_argument("the reply holds no payment_status map");
        const cj::Json *isPaid = cj::find(*status, "is_paid");
        // Only a true boolean counts as paid: a text "true" or the number 1 falls through to the
        // comparison of the status below.
        if (isPaid && isPaid->is_boolean() && isPaid->get<bool>()) {
            // The transaction id is taken from the first payment listed, else from the push, else
            // made up from the source and the clock, as in "POLL_1700000000000".
            if (const cj::Json *payments = cj::find(*status, "payments");
                payments && payments->is_array() && !payments->empty()) {
                if (const cj::Json *id = cj::find(payments->front(), "payment_id");
                    id && !id->is_null())
                    transaction = cj::textForm(*id);
            }
            if (!transaction && !pushTransaction.isEmpty())
                transaction = pushTransaction;
            if (!transaction)
                transaction
                    = (source == Source::poll ? QStringLiteral("POLL_") : QStringLiteral("MQTT_"))
                    + millisecondsNow();
            // There is no suspension between the test of m_paid after the reply and this call, so
            // of two paid replies only the first can go on to settle.
            _markPaid();
        } else if (cj::textFormOr(*status, "status") == QLatin1String("closed")) {
            // A reply about a code that has since been replaced says nothing of the new one.
            if (m_qrId != asked)
                co_return;
            // An expired code does not raise the number of failed attempts, so the retry stays
            // open as long as generation itself has not reached the limit.
            _cleanupTimers();
            m_retryAllowed = m_failedAttempts < kMaxFailedAttempts;
            m_errorText = tr("QR code has expired. Please generate a new one.");
            emit stateChanged();
            co_return;
        } else {
            co_return;
        }
    } catch (...) {
        diag(QStringLiteral("QR status check failed: ") + describe(std::current_exception()));
        co_return;
    }
    // Kept apart from the query above, so that a failed recording is logged as such. m_paid stays
    // set, and no further poll or retry begins.
    try {
        auto settling = _handlePaymentSuccess(*transaction);
        co_await std::move(settling);
    } catch (...) {
        diag(QStringLiteral("Recording the QR payment failed: ")
            + describe(std::current_exception()));
    }
}

void QrPaymentModal::_onPaymentEvent()
{
    const std::optional<cj::Json> &event = MqttPaymentEvent::instance().value();
    if (!event || m_paid || !m_open || !event->is_object())
        return;
    const QString serial = cj::textFormOr(*event, "order_serial_no");
    // The event object is shared by the whole process and may carry the news of any order, so the
    // serial number decides whether it concerns this dialog.
    if (serial != m_orderSerialNo) {
        diag(QStringLiteral("Payment event for another order ignored"));
        return;
    }
    const QString type = cj::textFormOr(*event, "event_type");
    if (type == QLatin1String("payment-confirmed")) {
        // The push only says that something happened: the back-office's status decides.
        diag(QStringLiteral("Payment confirmation pushed for order %1; asking for its status")
                 .arg(m_orderSerialNo));
        // The pushed transaction id goes along only as a fallback, for a status reply that lists
        // no payment id.
        runInBackground(_askStatus(Source::push, cj::textFormOr(*event, "transaction_id")));
    } else if (type == QLatin1String("payment-failed")) {
        // A pushed failure is shown without asking the back-office. It does not count as a failed
        // attempt, and a missing reason gets the general text.
        _cleanupTimers();
        m_retryAllowed = m_failedAttempts < kMaxFailedAttempts;
        m_errorText = cj::textFormOr(*event, "reason", QStringLiteral("failed"))
                == QLatin1String("user_dropped")
            ? tr("Payment not completed. Tap \"Retry\" to try again.")
            : tr("Payment failed. Please try again or contact staff.");
        emit stateChanged();
    }
}

// ---- lifecycle --------------------------------------------------------------------------------

void QrPaymentModal::applicationStateChanged(Qt::ApplicationState state)
{
    if (!m_open)
        return;
    switch (state) {
    case Qt::ApplicationActive:
        m_active = true;
        // A paid or expired dialog has nothing left to poll, so coming back to the front does not
        // wake its timer.
        if (!m_paid && m_remaining > 0)
            _resumeStatusChecking();
        break;
    case Qt::ApplicationInactive:
    case Qt::ApplicationSuspended:
        m_active = false;
        _pauseStatusChecking();
        break;
    // This state leaves both m_active and the poll timer as they were.
    case Qt::ApplicationHidden:
        break;
    }
}

void QrPaymentModal::_pauseStatusChecking()
{
    // Read before stop(), which would make it false. A timer that was not running, as after an
    // error, is not started by going to the background.
    const bool polling = m_poll.isActive();
    m_poll.stop();
    if (!m_paid && m_remaining > 0 && polling)
        m_poll.start(m_options.durations.backgroundPoll);
}

void QrPaymentModal::_resumeStatusChecking()
{
    // Only a code on show is polled: a failed or expired one has no timers.
    const bool showing = !m_loading && !m_errorText && !m_demo;
    // Stopped in any case, which ends the background interval; _startStatusChecking() then starts
    // over with the normal one.
    m_poll.stop();
    if (showing)
        _startStatusChecking();
}

// ---- retry and cancel -------------------------------------------------------------------------

void QrPaymentModal::retry()
{
    // A generation already under way is not tested here; _generateQrCode() turns the call away
    // itself.
    if (m_failedAttempts >= kMaxFailedAttempts || m_paid || !m_open)
        return;
    runInBackground(_generateQrCode());
}

void QrPaymentModal::requestCancel()
{
    if (m_paid || !m_open)
        return;
    // The id alone proves nothing, as it can outlast its dialog; only together with the list of
    // open dialogs does it keep a second confirmation from being laid over the first.
    if (m_cancelDialogId
        && platform::Notices::instance().openDialogIds().contains(*m_cancelDialogId))
        return; // the confirmation is on show already
    runInBackground(_showCancelConfirm());
}

QCoro::Task<> QrPaymentModal::_showCancelConfirm()
{
    QPointer<QrPaymentModal> self(this);
    auto &notices = platform::Notices::instance();
    auto asking = notices.showDialog(QUrl(QString::fromLatin1(kCancelPage)), {}, false);
    std::optional<int> asked;
    // showDialog() hands back the pending answer and not an id, so the newest open dialog is taken
    // to be this one. That has to happen before the wait, while it still is the newest.
    if (!notices.openDialogIds().isEmpty())
        asked = notices.openDialogIds().last();
    m_cancelDialogId = asked;
    const QVariant answer = co_await std::move(asking);
    // The answer arrives while the notice service announces the closing: the QR dialog is
    // closed only once that announcement is over.
    auto later = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(later);
    if (!self)
        co_return;
    // By now the member may name a later confirmation, so only this one's own id is cleared.
    if (m_cancelDialogId == asked)
        m_cancelDialogId.reset();
    // A payment may have arrived while the question stood open; it wins over a yes. An answer
    // without a value converts to false and leaves the dialog open.
    if (!m_open || m_paid || answer.toBool() != true)
        co_return;
    // Copied before close(), so that the steps after it need no member of a dialog that is being
    // taken down.
    QPointer<PaymentController> payment = m_payment;
    close();
    if (payment)
        runInBackground(payment->_clearOrderDataButKeepPaymentInfo());
    try {
        platform::Navigator::instance().offAllNamed(QStringLiteral("/menu"));
    } catch (const std::exception &error) {
        diag(QStringLiteral("The menu could not be shown: ") + QString::fromUtf8(error.what()));
    }
}

// ---- settlement -------------------------------------------------------------------------------

void QrPaymentModal::_onDemoTimer()
{
    if (m_paid || !m_open)
        return;
    // Marked first, because _handlePaymentSuccess() does nothing for an unpaid dialog.
    _markPaid();
    runInBackground(_handlePaymentSuccess(QStringLiteral("DEMO_SIM_") + millisecondsNow()));
}

QCoro::Task<> QrPaymentModal::_handlePaymentSuccess(QString transactionId)
{
    if (!m_paid || !m_open)
        co_return;
    QPointer<PaymentController> payment = m_payment;
    if (!payment)
        throw std::runtime_error("PaymentController is not registered");
    QPointer<QrPaymentModal> self(this);
    // Copied now, since the dialog may be gone by the time the pause begins.
    const auto pause = m_options.durations.closePause;
    auto recording = payment->handleQrPaymentSuccess(transactionId);
    co_await std::move(recording);
    // The payment is recorded: the order is printed even when the dialog went meanwhile.
    if (self)
        close();
    // From here on only locals are used. The controller is tested again after the pause because it
    // could have been deleted in the meantime.
    auto waiting = QCoro::sleepFor(pause);
    co_await std::move(waiting);
    if (!payment)
        co_return;
    // Only the first order is printed: the ids 41 and 42 print 41. With no id at all the task
    // merely clears the controller's data.
    const QList<int> ids = payment->orderIds();
    const std::optional<qint64> first
        = ids.isEmpty() ? std::nullopt : std::optional<qint64>(ids.first());
    // The controller is passed as a parameter and not captured: a coroutine keeps its parameters
    // in its own frame, while captures would vanish with the temporary lambda.
    QCoro::Task<> printing = first ? payment->printAndClearAfterOnlinePayment(*first)
                                   : [](QPointer<PaymentController> controller) -> QCoro::Task<> {
        if (controller)
            co_await controller->_clearAllData();
    }(payment);
    payment->screens()->showPrintConfirmation(payment->orderSerialNo(), first, std::move(printing));
}

// ---- opening from the ordering road -----------------------------------------------------------

QrPaymentModal *ResponsivePaymentHelper::showQrPayment(
    const QString &orderReference, const QString &orderSerialNo, double amount)
{
    // At most one payment dialog is open at a time. Closing one that has closed already does
    // nothing.
    if (QrPaymentModal *previous = openModal())
        previous->close();
    auto *modal = new QrPaymentModal(orderReference, orderSerialNo, amount, defaultOptions());
    openModal() = modal;
    QObject::connect(modal, &QrPaymentModal::closed, modal, [modal] {
        // The dialog's page may still read the state while it leaves.
        QTimer::singleShot(1000, modal, &QObject::deleteLater);
    });
    auto &notices = platform::Notices::instance();
    QVariantMap properties;
    properties.insert(QStringLiteral("modal"), QVariant::fromValue<QObject *>(modal));
    // The dialog's answer is not used, since the outcome travels through the modal object; the
    // task is only awaited to its end.
    runInBackground([](QCoro::Task<QVariant> shown) -> QCoro::Task<> {
        co_await std::move(shown);
    }(notices.showDialog(QUrl(QString::fromLatin1(QrPaymentModal::kPage)), properties, false)));
    // The id has to be known before start(), so that a close() during the first steps can take the
    // dialog off the screen.
    if (!notices.openDialogIds().isEmpty())
        modal->setDialogId(notices.openDialogIds().last());
    modal->start();
    return modal;
}

void ResponsivePaymentHelper::installDevelopmentStart()
{
    if (qEnvironmentVariable("KIOSK_PAY_ONLINE").isEmpty())
        return;
    bool ok = false;
    const int countdown = qEnvironmentVariableIntValue("KIOSK_QR_COUNTDOWN", &ok);
    // An absent, unreadable or non-positive value leaves the usual countdown in place.
    if (ok && countdown > 0)
        defaultOptions().durations.countdownSeconds = countdown;
    // The demo build's dialog without a demo build's start-up (which opens its outlet selector).
    if (!qEnvironmentVariable("KIOSK_QR_DEMO").isEmpty())
        defaultOptions().demoBuild = true;
    // A number is the wait in milliseconds after the route shows (500 by default).
    const int wait = std::max(0, qEnvironmentVariableIntValue("KIOSK_PAY_ONLINE", &ok));
    // "yes" is no number and gives 500, "1200" gives 1200 and "-20" gives 0. The flag has been
    // overwritten by the conversion just above and no longer speaks of the countdown.
    const int delayMs = ok ? wait : 500;
    QString route = qEnvironmentVariable("KIOSK_OPEN_ROUTE");
    if (route.isEmpty())
        route = QStringLiteral("/home");
    auto &navigator = platform::Navigator::instance();
    // The handler needs its own connection to cut it, and that exists only once connect() has
    // returned; the shared holder is filled afterwards and read when the signal comes.
    auto started = std::make_shared<QMetaObject::Connection>();
    *started = QObject::connect(&navigator, &platform::Navigator::currentRouteChanged, &navigator,
        [started, route, delayMs] {
            if (platform::Navigator::instance().currentRoute() != route)
                return;
            // Cut at the first match, so that returning to the route later does not start another
            // payment.
            QObject::disconnect(*started);
            // Once the screen's own arrival has been handled.
            QTimer::singleShot(delayMs, &platform::Navigator::instance(), [] {
                // Looked up when the timer fires and not at installation, so a controller
                // registered in between is found.
                auto *payment = platform::ServiceRegistry::instance().tryFind<PaymentController>();
                if (!payment)
                    return;
                platform::RouteTrace::note(QStringLiteral("qr-initiate"));
                runInBackground(payment->initiatePayment());
            });
        });
}

void ResponsivePaymentHelper::setOptions(QrPaymentModal::Options options)
{
    // Counts for dialogs opened from now on; one already open keeps the copy it was built with.
    defaultOptions() = std::move(options);
}

QrPaymentModal::Options ResponsivePaymentHelper::options()
{
    return defaultOptions();
}

QrPaymentModal *ResponsivePaymentHelper::current()
{
    // A closed dialog lives on for about a second before its deletion, so the pointer alone does
    // not mean that one is open.
    QrPaymentModal *modal = openModal();
    return modal && modal->isOpen() ? modal : nullptr;
}

// ---- pictures ---------------------------------------------------------------------------------

QrImageProvider::QrImageProvider()
    : QQuickImageProvider(QQmlImageProviderBase::Image)
{ }

QUrl QrImageProvider::codeUrl(const QString &text)
{
    // A payment link holds characters such as "/", "?" and "&" that would break up the image URL.
    // The URL-safe alphabet avoids them and the padding is left out: "hi" becomes "aGk".
    // requestImage() reverses exactly this encoding, so the two must change together.
    return QUrl(QStringLiteral("image://%1/code/").arg(QLatin1String(kProviderId))
        + QString::fromLatin1(text.toUtf8().toBase64(
            QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
}

QUrl QrImageProvider::bytesUrl(const QString &key)
{
    // The keys come from drawnId(), hexadecimal digits, a hyphen and a number, and so need no
    // escaping.
    return QUrl(QStringLiteral("image://%1/bytes/").arg(QLatin1String(kProviderId)) + key);
}

void QrImageProvider::putBytes(const QString &key, const QByteArray &bytes)
{
    QMutexLocker lock(&pictures().mutex);
    pictures().bytes.insert(key, bytes);
}

void QrImageProvider::forgetBytes(const QString &key)
{
    QMutexLocker lock(&pictures().mutex);
    pictures().bytes.remove(key);
}

// Receives what follows the provider's name in the URL and picks the source by its prefix. An
// unknown prefix, a damaged text or a key no longer stored ends in a null picture and raises
// nothing.
QImage QrImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    QImage picture;
    if (id.startsWith(QLatin1String("code/"))) {
        // The 5 is the length of "code/", as the 6 further down is that of "bytes/".
        const auto text = QByteArray::fromBase64Encoding(id.mid(5).toLatin1(),
            QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
        if (text) {
            if (auto drawn
                = thermal_printing::receipt_images::drawQrCode(QString::fromUtf8(text.decoded)))
                picture = *drawn;
        }
    } else if (id.startsWith(QLatin1String("bytes/"))) {
        QByteArray bytes;
        {
            // The lock covers only the copying of the bytes, so decoding the picture does not hold
            // up a dialog that wants to store or remove one.
            QMutexLocker lock(&pictures().mutex);
            bytes = pictures().bytes.value(id.mid(6));
        }
        picture.loadFromData(bytes);
    }
    // A requested width or height (0 for the other) scales the picture in proportion.
    if (!picture.isNull() && (requestedSize.width() > 0 || requestedSize.height() > 0)) {
        // The side left open gets the largest int, so the other one decides: a 300 by 150 picture
        // asked for with width 100 becomes 100 by 50.
        const QSize bound(requestedSize.width() > 0 ? requestedSize.width() : INT_MAX,
            requestedSize.height() > 0 ? requestedSize.height() : INT_MAX);
        // The exact target size is worked out first, so the outer call need not keep proportions
        // again. The fast transformation does not blend pixels, which keeps the edges of the
        // code's squares sharp.
        picture = picture.scaled(picture.size().scaled(bound, Qt::KeepAspectRatio),
            Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    if (size)
        *size = picture.size();
    return picture;
}

} // namespace corvanta
