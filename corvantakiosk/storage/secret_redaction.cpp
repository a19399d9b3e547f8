/*
 * Decides by name alone whether a value is secret, and builds copies in which such values are
 * replaced. Names are searched rather than compared whole, and both the recursive copy and the
 * header helper rest on the same test.
 */
#include "corvantakiosk/storage/secret_redaction.h"

using namespace core::json;

const QRegularExpression &secretNamePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("(secret|password|passwd|api_?key|private_?key|access_?token|auth_?token|"
                       "razorpay|stripe|cashfree|paypal|payu|paytm|phonepe)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

bool isSecretName(QStringView name)
{
    // PINs (admin_pin, adminPin, pin_code), tokens, authorisation headers, the API-key header
    // and the gateway list, besides the secret-name pattern.
    static const QRegularExpression extra(
        QStringLiteral(
            "pin(_?code)?$|pin[_\\- ]|token|authori[sz]ation|x-api-key|payment_gateways"),
        QRegularExpression::CaseInsensitiveOption);
    // "pin" counts at the end of a name or before a separator, so "adminPin" matches while
    // "shipping" does not.
    return secretNamePattern().match(name).hasMatch() || extra.match(name).hasMatch();
}

Json redactedForDiagnostics(const Json &value)
{
    if (value.is_object()) {
        Json copy = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            // A secret name hides its whole value, maps and lists included, so nothing below it is
            // visited.
            copy[it.key()] = isSecretName(toQString(it.key())) ? Json(kRedacted)
                                                               : redactedForDiagnostics(it.value());
        }
        return copy;
    }
    if (value.is_array()) {
        Json copy = Json::array();
        for (const Json &element : value)
            copy.push_back(redactedForDiagnostics(element));
        return copy;
    }
    return value;
}

QString redactedHeaderValue(const QString &name, const QString &value)
{
    return isSecretName(name) ? QString::fromLatin1(kRedacted) : value;
}
