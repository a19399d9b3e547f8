/*
 * Computes a 128-bit XXH3 digest over a streaming state that the object owns: the constructor
 * resets it, chunks feed it, and reading a result does not end it.
 */
#include "platform/digest/content_digest.h"

#include <xxhash.h>

#include <new>

namespace platform {

void ContentDigest::StateDeleter::operator()(XXH3_state_s *state) const
{
    XXH3_freeState(state);
}

ContentDigest::ContentDigest()
    : m_state(XXH3_createState())
{
    if (!m_state || XXH3_128bits_reset(m_state.get()) != XXH_OK)
        throw std::bad_alloc();
}

ContentDigest::~ContentDigest() = default;
ContentDigest::ContentDigest(ContentDigest &&) noexcept = default;
ContentDigest &ContentDigest::operator=(ContentDigest &&) noexcept = default;

// Chunk borders do not matter: adding "ab" and then "c" gives the digest of "abc".
void ContentDigest::addData(QByteArrayView bytes)
{
    XXH3_128bits_update(m_state.get(), bytes.data(), size_t(bytes.size()));
}

QByteArray ContentDigest::result() const
{
    XXH128_canonical_t canonical;
    // The canonical form is big-endian, so the bytes are the same on every machine.
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(m_state.get()));
    return QByteArray(reinterpret_cast<const char *>(canonical.digest), length);
}

} // namespace platform
