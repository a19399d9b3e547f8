// sample-backoffice --port N [--data FOLDER] [--confirm-qr-after SECONDS [--broker-port P]]
//                   [--hold-payment-update N]
//                   [--qr-generation-delay MS] [--refuse-qr MESSAGE] [--payment-update-delay MS]
//                   [--log-requests]
//                   [--analysis fail|hold]
//
// Serves the sample outlet (menu, settings, branch, special groups) on 127.0.0.1:N below
// "/api", and accepts the kiosk's orders, stock checks and payment calls, until it is stopped
// (Ctrl+C or SIGTERM). Nothing the kiosk sends (its API key and tokens included) is printed.
// With --confirm-qr-after, a QR payment is confirmed that many seconds after its code was
// generated: its status then reads paid and "payment-confirmed" goes out on the loopback broker.
// With --hold-payment-update N, the first payment update of the N-th order placed is never
// answered nor applied (a kiosk stopped while waiting for it can be tried). "GET
// /api/sample/ledger" lists the orders placed and the payment updates applied, for checks from
// outside.
// The QR options hold the generation replies, refuse every generation, or hold the payment
// updates (development pictures of the QR dialog's views). With --log-requests every request is
// printed with its status, the server's own time and when it was answered on the monotonic
// clock ("request POST /api/kiosk/order 201 0.412 ms, answered at 81234.567 ms"), never its
// content.
// With --analysis, the cart analysis fails ("fail": a server error) or never answers ("hold":
// the kiosk's offers stay loading until its own deadline), to show the kiosk's offers panel in
// its error and loading states.
#include "payment_events.h"
#include "support/fake_backoffice.h"

#include <QFile>
#include <QTimer>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sample-backoffice"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The sample outlet's back-office on 127.0.0.1, for the kiosk."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("Port on 127.0.0.1 (default 8787)."), QStringLiteral("port"),
        QStringLiteral("8787"));
    const QCommandLineOption dataOption(QStringLiteral("data"),
        QStringLiteral("Folder with the outlet's JSON files."), QStringLiteral("folder"),
        QStringLiteral(SAMPLE_BACKOFFICE_DATA_DIR));
    const QCommandLineOption confirmOption(QStringLiteral("confirm-qr-after"),
        QStringLiteral("Confirm each QR payment this many seconds after its code was generated."),
        QStringLiteral("seconds"));
    const QCommandLineOption brokerOption(QStringLiteral("broker-port"),
        QStringLiteral("Port of the MQTT broker on 127.0.0.1 (default 1883)."),
        QStringLiteral("port"), QStringLiteral("1883"));
    const QCommandLineOption generationDelayOption(QStringLiteral("qr-generation-delay"),
        QStringLiteral("Hold each QR generation reply this many milliseconds."),
        QStringLiteral("ms"));
    const QCommandLineOption refuseOption(QStringLiteral("refuse-qr"),
        QStringLiteral("Refuse every QR generation with this message."), QStringLiteral("message"));
    const QCommandLineOption updateDelayOption(QStringLiteral("payment-update-delay"),
        QStringLiteral("Hold each payment update reply this many milliseconds."),
        QStringLiteral("ms"));
    const QCommandLineOption logOption(QStringLiteral("log-requests"),
        QStringLiteral("Print each request's method, path, status and the server's own time."));
    parser.addOption(generationDelayOption);
    parser.addOption(refuseOption);
    parser.addOption(updateDelayOption);
    parser.addOption(logOption);
    parser.addOption(portOption);
    parser.addOption(dataOption);
    parser.addOption(confirmOption);
    parser.addOption(brokerOption);
    const QCommandLineOption holdOption(QStringLiteral("hold-payment-update"),
        QStringLiteral("Never answer (nor apply) the first payment update of the N-th order."),
        QStringLiteral("N"));
    parser.addOption(holdOption);
    const QCommandLineOption analysisOption(QStringLiteral("analysis"),
        QStringLiteral("\"fail\": the cart analysis answers a server error; \"hold\": it never "
                       "answers."),
        QStringLiteral("fail|hold"));
    parser.addOption(analysisOption);
    parser.process(app);

    bool ok = false;
    const int port = parser.value(portOption).toInt(&ok);
    if (!ok || port <= 0 || port > 65535) {
        std::fprintf(stderr, "sample-backoffice: --port needs a port number (1-65535)\n");
        return 2;
    }

    // Ctrl+C and SIGTERM end the event loop through a pipe, so the server stops cleanly. They
    // are watched for before the port is taken: whoever waits for the port to listen may stop
    // the server at once.
    if (::pipe(g_signalPipe) != 0) {
        std::fprintf(stderr, "sample-backoffice: cannot watch for signals\n");
        return 1;
    }
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    std::unique_ptr<kiosktest::FakeBackoffice> office;
    try {
        office = std::make_unique<kiosktest::FakeBackoffice>(port);
        if (office->port() != port)
            throw std::runtime_error("port " + std::to_string(port) + " on 127.0.0.1 is taken");
        office->serveOutlet(parser.value(dataOption));
        if (parser.isSet(analysisOption)) {
            const QString analysis = parser.value(analysisOption);
            if (analysis == QLatin1String("fail")) {
                office->setJson("POST", "/cart/analyze", 500,
                    {{"status", false}, {"message", "Offers are not available just now"}});
            } else if (analysis == QLatin1String("hold")) {
                kiosktest::ScriptedReply never;
                never.hang = true;
                office->setReply("POST", "/cart/analyze", never);
            } else {
                std::fprintf(stderr, "sample-backoffice: --analysis is \"fail\" or \"hold\"\n");
                return 2;
            }
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "sample-backoffice: %s\n", error.what());
        return 1;
    }

    if (parser.isSet(holdOption)) {
        bool holdOk = false;
        const int held = parser.value(holdOption).toInt(&holdOk);
        if (!holdOk || held < 1 || held > 10000) {
            std::fprintf(
                stderr, "sample-backoffice: --hold-payment-update needs an order number\n");
            return 2;
        }
        for (int order = 1; order < held; ++order)
            office->scriptNextOrder({});
        office->scriptNextOrder({.holdPaymentUpdate
            = kiosktest::FakeBackoffice::OrderScript::UpdateHold::beforeApplying});
    }
    kiosktest::FakeBackoffice *ledgerOffice = office.get();
    office->setHandler("GET", "/sample/ledger", [ledgerOffice](const kiosktest::RecordedRequest &) {
        nlohmann::ordered_json orders = nlohmann::ordered_json::array();
        for (const auto &order : ledgerOffice->placedOrders())
            orders.push_back({{"id", order.value("id", nlohmann::ordered_json())},
                {"order_serial_no", order.value("order_serial_no", nlohmann::ordered_json())}});
        nlohmann::ordered_json updates = nlohmann::ordered_json::array();
        for (const auto &update : ledgerOffice->paymentUpdates())
            updates.push_back({{"order_ids", update.value("order_ids", nlohmann::ordered_json())},
                {"payment_method", update.value("payment_method", nlohmann::ordered_json())}});
        nlohmann::ordered_json held = nlohmann::ordered_json::array();
        for (const auto &update : ledgerOffice->heldPaymentUpdates())
            held.push_back({{"order_ids", update.value("order_ids", nlohmann::ordered_json())}});
        return kiosktest::FakeBackoffice::json(200,
            {{"orders", orders}, {"payment_updates", updates}, {"held_payment_updates", held}});
    });
    kiosktest::FakeBackoffice::PaymentScript payments;
    const auto milliseconds = [&parser](const QCommandLineOption &option) {
        const int value = parser.value(option).toInt();
        return std::chrono::milliseconds(std::max(0, value));
    };
    if (parser.isSet(generationDelayOption))
        payments.generationDelay = milliseconds(generationDelayOption);
    if (parser.isSet(updateDelayOption))
        payments.paymentUpdateDelay = milliseconds(updateDelayOption);
    if (parser.isSet(refuseOption))
        payments.refusal = parser.value(refuseOption).toStdString();
    office->setPaymentScript(payments);
    if (parser.isSet(logOption)) {
        office->server().setObserver([](const kiosktest::RecordedRequest &request, int status,
                                         std::chrono::microseconds serverTime) {
            const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now().time_since_epoch());
            std::printf("sample-backoffice: request %s %s %d %.3f ms, answered at %.3f ms\n",
                request.method.c_str(), request.path.c_str(), status,
                double(serverTime.count()) / 1000.0, double(now.count()) / 1000.0);
            std::fflush(stdout);
        });
    }

    std::unique_ptr<PaymentEvents> events;
    if (parser.isSet(confirmOption)) {
        bool secondsOk = false;
        const double seconds = parser.value(confirmOption).toDouble(&secondsOk);
        const int brokerPort = parser.value(brokerOption).toInt();
        if (!secondsOk || seconds < 0 || brokerPort <= 0 || brokerPort > 65535) {
            std::fprintf(stderr,
                "sample-backoffice: --confirm-qr-after needs seconds and "
                "--broker-port a port number\n");
            return 2;
        }
        QFile branchFile(parser.value(dataOption) + QStringLiteral("/branch.json"));
        long long branchId = 1;
        if (branchFile.open(QIODevice::ReadOnly)) {
            const auto branch
                = nlohmann::json::parse(branchFile.readAll().toStdString(), nullptr, false);
            if (branch.is_object() && branch.value("id", nlohmann::json()).is_number_integer())
                branchId = branch["id"].get<long long>();
        }
        events = std::make_unique<PaymentEvents>(brokerPort, branchId);
        const int delayMs = int(seconds * 1000);
        kiosktest::FakeBackoffice *server = office.get();
        PaymentEvents *publisher = events.get();
        // Generation is answered on a server thread; the confirmation runs on this loop.
        office->onQrGenerated([&app, server, publisher, delayMs](int orderId, std::string serial) {
            QMetaObject::invokeMethod(
                &app,
                [server, publisher, delayMs, orderId, serial] {
                    QTimer::singleShot(delayMs, [server, publisher, orderId, serial] {
                        if (const auto transaction = server->confirmQrPayment(orderId)) {
                            std::printf("sample-backoffice: QR payment of order %s confirmed\n",
                                serial.c_str());
                            std::fflush(stdout);
                            publisher->publishConfirmed(serial, *transaction);
                        }
                    });
                },
                Qt::QueuedConnection);
        });
    }

    std::printf("sample-backoffice: serving %s on %s\n", qPrintable(parser.value(dataOption)),
        qPrintable(office->baseUrl()));
    std::fflush(stdout);
    const int code = app.exec();
    const std::size_t served = office->server().requestCount();
    office.reset();
    events.reset();
    std::printf("sample-backoffice: stopped after %zu requests\n", served);
    return code;
}
