#include "platform/boxstore/box_cipher.h"

#include "platform/boxstore/box_errors.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <pthread.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>

namespace platform {

namespace {

using ContextPtr = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

ContextPtr newContext()
{
    ContextPtr context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context)
        throw BoxStoreError("The cipher context cannot be created");
    return context;
}

// AES-256-GCM, looked up once for the life of the process: naming the cipher on each call
// makes the library look its implementation up again, which costs more than sealing a row.
// It is never let go: the library's own clean-up at exit comes after the process's statics.
const EVP_CIPHER *aes256Gcm()
{
    static const EVP_CIPHER *const cipher = []() -> const EVP_CIPHER * {
        if (EVP_CIPHER *fetched = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr))
            return fetched;
        return EVP_aes_256_gcm();
    }();
    return cipher;
}

// How many times this process has forked, counted in each child: a nonce block drawn before a
// fork is not used after it. Asking the system for the process id instead costs a system call
// at each seal.
std::atomic<unsigned> g_forks {0};

unsigned forksSoFar()
{
    [[maybe_unused]] static const int registered
        = pthread_atfork(nullptr, nullptr, [] { g_forks.fetch_add(1, std::memory_order_relaxed); });
    return g_forks.load(std::memory_order_relaxed);
}

// A fresh nonce from the secure generator. The generator is asked for a block of nonces at a
// time, for each thread: a call to it costs several times what sealing a row does. A block
// drawn before the process forked is not used in the child, so that two processes never seal
// with the same nonce.
void freshNonce(unsigned char *nonce)
{
    struct Block
    {
        std::array<unsigned char, BoxCipher::nonceLength * 256> bytes;
        std::size_t used = sizeof(bytes);
        unsigned forks = 0;
    };
    thread_local Block block;
    const unsigned forks = forksSoFar();
    if (block.used + BoxCipher::nonceLength > block.bytes.size() || block.forks != forks) {
        if (RAND_bytes(block.bytes.data(), int(block.bytes.size())) != 1)
            throw BoxStoreError("The secure random generator failed");
        block.used = 0;
        block.forks = forks;
    }
    std::memcpy(nonce, block.bytes.data() + block.used, BoxCipher::nonceLength);
    block.used += BoxCipher::nonceLength;
}

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

unsigned char *bytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}

} // namespace

BoxCipher::BoxCipher(const QByteArray &key)
    : m_key(key)
{
    if (m_key.size() != keyLength)
        throw BoxStoreError(
            "The encryption key must be 32 bytes long, not " + std::to_string(m_key.size()));
}

BoxCipher::~BoxCipher()
{
    OPENSSL_cleanse(m_key.data(), size_t(m_key.size()));
}

QByteArray BoxCipher::randomKey()
{
    QByteArray key(keyLength, '\0');
    if (RAND_bytes(bytes(key), keyLength) != 1)
        throw BoxStoreError("The secure random generator failed");
    return key;
}

QByteArray BoxCipher::seal(const QByteArray &plain, const QByteArray &associated) const
{
    QByteArray out(nonceLength + plain.size() + tagLength, '\0');
    unsigned char *nonce = bytes(out);
    freshNonce(nonce);
    auto context = newContext();
    int written = 0;
    int last = 0;
    int ignored = 0;
    if (EVP_EncryptInit_ex(context.get(), aes256Gcm(), nullptr, bytes(m_key), nonce) != 1
        || (!associated.isEmpty()
            && EVP_EncryptUpdate(
                   context.get(), nullptr, &ignored, bytes(associated), int(associated.size()))
                != 1)
        || EVP_EncryptUpdate(
               context.get(), nonce + nonceLength, &written, bytes(plain), int(plain.size()))
            != 1
        || EVP_EncryptFinal_ex(context.get(), nonce + nonceLength + written, &last) != 1
        || EVP_CIPHER_CTX_ctrl(
               context.get(), EVP_CTRL_GCM_GET_TAG, tagLength, nonce + nonceLength + plain.size())
            != 1)
        throw BoxStoreError("A value cannot be encrypted");
    return out;
}

QByteArray BoxCipher::open(const QByteArray &sealed, const QByteArray &associated) const
{
    if (sealed.size() < nonceLength + tagLength)
        throw BoxStoreError("An encrypted value is too short");
    const qsizetype plainLength = sealed.size() - nonceLength - tagLength;
    QByteArray plain(plainLength, '\0');
    QByteArray tag = sealed.right(tagLength);
    auto context = newContext();
    int written = 0;
    int last = 0;
    int ignored = 0;
    if (EVP_DecryptInit_ex(context.get(), aes256Gcm(), nullptr, bytes(m_key), bytes(sealed)) != 1
        || (!associated.isEmpty()
            && EVP_DecryptUpdate(
                   context.get(), nullptr, &ignored, bytes(associated), int(associated.size()))
                != 1)
        || EVP_DecryptUpdate(
               context.get(), bytes(plain), &written, bytes(sealed) + nonceLength, int(plainLength))
            != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagLength, bytes(tag)) != 1
        || EVP_DecryptFinal_ex(context.get(), bytes(plain) + written, &last) != 1)
        throw BoxStoreError("An encrypted value cannot be decrypted with this key");
    return plain;
}

} // namespace platform
