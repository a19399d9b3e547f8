#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

struct XXH3_state_s;

namespace platform {

// A digest of content, for telling whether it changed since it was last seen (the menu's
// replies, the rows made of them): XXH3, 128 bits, many times faster than a cryptographic
// hash over megabytes. It is no defence against content chosen to collide, so it never stands
// for a secret, a signature or a check against tampering.
class ContentDigest
{
public:
    static constexpr int length = 16;

    ContentDigest();
    ~ContentDigest();
    ContentDigest(ContentDigest &&) noexcept;
    ContentDigest &operator=(ContentDigest &&) noexcept;

    void addData(QByteArrayView bytes);
    // The digest of everything added so far (16 bytes); more may be added after.
    QByteArray result() const;

private:
    struct StateDeleter
    {
        void operator()(XXH3_state_s *state) const;
    };
    std::unique_ptr<XXH3_state_s, StateDeleter> m_state;
};

} // namespace platform
