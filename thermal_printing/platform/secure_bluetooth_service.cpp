/*
 * Bluetooth printer operations are sent as method calls on one platform channel, and each passes
 * through ask, which turns replies and errors into a plain bool. A caller therefore learns only
 * that a call did not succeed; the reason goes to the log.
 */
#include "thermal_printing/platform/secure_bluetooth_service.h"

#include <QDebug>

namespace thermal_printing {

SecureBluetoothService::SecureBluetoothService(platform::Messenger *messenger)
    : m_channel(QString::fromLatin1(kChannel), messenger)
{ }

SecureBluetoothService &SecureBluetoothService::instance()
{
    // A function-local static is built once even when several threads arrive together.
    static SecureBluetoothService service;
    return service;
}

QCoro::Task<bool> SecureBluetoothService::ask(QString method, QVariant arguments) const
{
    try {
        const QVariant answer = co_await m_channel.invokeMethod(method, arguments);
        // Only a real bool counts: a null reply, a number or a text gives false instead of being
        // converted.
        co_return answer.metaType().id() == QMetaType::Bool &&answer.toBool();
    } catch (const platform::PlatformException &error) {
        qWarning().noquote() << "[SecureBluetoothService]" << method << "failed:" << error.message;
    } catch (const std::exception &error) {
        qWarning().noquote() << "[SecureBluetoothService]" << method << "error:" << error.what();
    }
    // Reached only after one of the handlers has logged the error.
    co_return false;
}

QCoro::Task<bool> SecureBluetoothService::isBluetoothEnabled() const
{
    return ask(QStringLiteral("isBluetoothEnabled"), {});
}

QCoro::Task<bool> SecureBluetoothService::enableBluetooth() const
{
    return ask(QStringLiteral("enableBluetooth"), {});
}

QCoro::Task<bool> SecureBluetoothService::connectClassic(QString address) const
{
    return ask(
        QStringLiteral("connectClassic"), QVariantMap {{QStringLiteral("address"), address}});
}

QCoro::Task<bool> SecureBluetoothService::connectBle(QString address) const
{
    return ask(QStringLiteral("connectBle"), QVariantMap {{QStringLiteral("address"), address}});
}

QCoro::Task<bool> SecureBluetoothService::writeClassic(QByteArray data) const
{
    // Nothing is split here; the pacing numbers travel with the whole data. With these values 1300
    // bytes make three pieces: 512, 512 and 276.
    return ask(QStringLiteral("writeClassic"),
        QVariantMap {{QStringLiteral("data"), data}, {QStringLiteral("chunkSize"), 512},
            {QStringLiteral("delayMs"), 10}, {QStringLiteral("postWriteDelayMs"), 200}});
}

QCoro::Task<bool> SecureBluetoothService::writeBle(QString address, QByteArray data) const
{
    // The small pieces make long jobs slow: 1000 bytes are 50 pieces, so the pauses alone take
    // about a second.
    return ask(QStringLiteral("writeBle"),
        QVariantMap {{QStringLiteral("address"), address}, {QStringLiteral("data"), data},
            {QStringLiteral("chunkSize"), 20}, {QStringLiteral("delayMs"), 20}});
}

QCoro::Task<bool> SecureBluetoothService::disconnectClassic() const
{
    return ask(QStringLiteral("disconnectClassic"), {});
}

QCoro::Task<bool> SecureBluetoothService::disconnectBle(std::optional<QString> address) const
{
    QVariant arguments;
    // Without an address the argument stays a null variant, so the call carries no map at all
    // rather than one with an empty address.
    if (address)
        arguments = QVariantMap {{QStringLiteral("address"), *address}};
    return ask(QStringLiteral("disconnectBle"), arguments);
}

} // namespace thermal_printing
