#pragma once

#include <QByteArray>

namespace platform {

// AES-256-GCM for the values of an encrypted box. Each value is sealed with a fresh random
// 12-byte nonce: stored form = nonce | ciphertext | 16-byte tag. The key never leaves this
// object and is never printed.
class BoxCipher
{
public:
    static constexpr int keyLength = 32;
    static constexpr int nonceLength = 12;
    static constexpr int tagLength = 16;

    // Raises BoxStoreError unless the key is exactly 32 bytes long.
    explicit BoxCipher(const QByteArray &key);
    ~BoxCipher();
    BoxCipher(const BoxCipher &) = delete;
    BoxCipher &operator=(const BoxCipher &) = delete;

    // `associated` is authenticated with the value but not stored: a box passes the value's key,
    // so a sealed value moved under another key no longer opens.
    QByteArray seal(const QByteArray &plain, const QByteArray &associated = {}) const;
    // Raises BoxStoreError when the data was not sealed with this key and context or was
    // altered.
    QByteArray open(const QByteArray &sealed, const QByteArray &associated = {}) const;

    // 32 bytes from the system's cryptographically secure generator.
    static QByteArray randomKey();

private:
    QByteArray m_key;
};

} // namespace platform
