/*
 * Each printer operation becomes one method call on the platform channel, and the reply is reduced
 * to a bool or a list of names. The yes/no operations go through askFlag, while the two listings
 * await the channel themselves. No exception is caught here, so a channel error reaches whoever
 * awaits the task.
 */
#include "thermal_printing/platform/pos_printer_library.h"

namespace thermal_printing {

PosPrinterLibrary::PosPrinterLibrary(platform::Messenger *messenger)
    : m_channel(QString::fromLatin1(kChannel), messenger)
{ }

// The parameters are values so that the coroutine's frame owns them across the suspension; a
// reference to a caller's temporary could dangle by then.
QCoro::Task<bool> PosPrinterLibrary::askFlag(QString method, QVariantMap arguments) const
{
    // Named, not a temporary of the await: GCC 12 destroys such temporaries twice.
    const QVariant argument = arguments.isEmpty() ? QVariant() : QVariant(arguments);
    auto asking = m_channel.invokeMethod(method, argument);
    const QVariant answer = co_await asking;
    // QVariant::toBool would also turn a non-zero number into true, so the type is checked first;
    // a null answer gives false.
    co_return answer.metaType().id() == QMetaType::Bool &&answer.toBool();
}

QCoro::Task<QStringList> PosPrinterLibrary::usbPrinters() const
{
    const QVariant answer = co_await m_channel.invokeMethod(QStringLiteral("getUsbPrinters"));
    // A null answer gives an empty list, the same as no printers.
    co_return answer.toStringList();
}

QCoro::Task<bool> PosPrinterLibrary::connectUsb(QString name) const
{
    return askFlag(QStringLiteral("connectUsb"), {{QStringLiteral("name"), name}});
}

QCoro::Task<bool> PosPrinterLibrary::sendUsb(QByteArray bytes) const
{
    return askFlag(QStringLiteral("sendUsb"), {{QStringLiteral("data"), bytes}});
}

QCoro::Task<bool> PosPrinterLibrary::disconnectUsb() const
{
    return askFlag(QStringLiteral("disconnectUsb"));
}

QCoro::Task<bool> PosPrinterLibrary::connectTcp(
    QString address, int port, std::chrono::milliseconds timeout) const
{
    // The timeout travels as a plain int in milliseconds: 5 s goes out as 5000.
    return askFlag(QStringLiteral("connectTcp"),
        {{QStringLiteral("address"), address}, {QStringLiteral("port"), port},
            {QStringLiteral("timeoutMs"), static_cast<int>(timeout.count())}});
}

QCoro::Task<bool> PosPrinterLibrary::sendTcp(QByteArray bytes) const
{
    return askFlag(QStringLiteral("sendTcp"), {{QStringLiteral("data"), bytes}});
}

QCoro::Task<bool> PosPrinterLibrary::disconnectTcp() const
{
    return askFlag(QStringLiteral("disconnectTcp"));
}

QCoro::Task<QStringList> PosPrinterLibrary::networkPrinters() const
{
    const QVariant answer = co_await m_channel.invokeMethod(QStringLiteral("discoverNetwork"));
    co_return answer.toStringList();
}

} // namespace thermal_printing
