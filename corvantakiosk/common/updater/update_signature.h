#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace corvanta::updater {

// Checks a downloaded update against the installation's update public key: `signature` and
// `publicKey` are Base64 (an Ed25519 signature of the file's bytes and an Ed25519 public
// key). Gives none when the signature verifies, otherwise the reason it does not.
std::optional<QString> signatureProblem(
    const QByteArray &content, const std::optional<QString> &signature, const QString &publicKey);

// The same check over a file's current bytes, read whole.
std::optional<QString> fileSignatureProblem(
    const QString &path, const std::optional<QString> &signature, const QString &publicKey);

} // namespace corvanta::updater
