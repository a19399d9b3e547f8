/*
 * Verifies a detached Ed25519 signature with libsodium and reports the result as an optional
 * reason, where an empty optional means the content verified. The checks run from library start
 * through the shape of the key and signature to the verification itself, and the first to fail
 * supplies the text.
 */
#include "corvantakiosk/common/updater/update_signature.h"

#include <QFile>

#include <sodium.h>

namespace corvanta::updater {

namespace {

// A character outside the Base64 alphabet fails the decoding instead of being skipped; only
// surrounding whitespace is tolerated.
std::optional<QByteArray> strictBase64(const QString &text)
{
    auto decoded = QByteArray::fromBase64Encoding(
        text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

} // namespace

std::optional<QString> signatureProblem(
    const QByteArray &content, const std::optional<QString> &signature, const QString &publicKey)
{
    // Repeated calls are fine: sodium_init gives 1 when the library is already initialised, and
    // only a negative value is a failure.
    if (sodium_init() < 0)
        return QStringLiteral("The signature checker could not be started");
    if (!signature || signature->trimmed().isEmpty())
        return QStringLiteral("The update carries no signature");
    const auto key = strictBase64(publicKey);
    // The verify call takes bare pointers without lengths for key and signature, so both sizes
    // must be checked first or it could read past the arrays.
    if (publicKey.trimmed().isEmpty() || !key || key->size() != crypto_sign_PUBLICKEYBYTES)
        return QStringLiteral("No valid update public key is configured");
    const auto sig = strictBase64(*signature);
    if (!sig || sig->size() != crypto_sign_BYTES)
        return QStringLiteral("The update's signature is malformed");
    const int result
        = crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(sig->constData()),
            reinterpret_cast<const unsigned char *>(content.constData()),
            static_cast<unsigned long long>(content.size()),
            reinterpret_cast<const unsigned char *>(key->constData()));
    if (result != 0)
        return QStringLiteral("The update's signature does not match its content");
    return std::nullopt;
}

std::optional<QString> fileSignatureProblem(
    const QString &path, const std::optional<QString> &signature, const QString &publicKey)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("The update file cannot be read: ") + file.errorString();
    return signatureProblem(file.readAll(), signature, publicKey);
}

} // namespace corvanta::updater
