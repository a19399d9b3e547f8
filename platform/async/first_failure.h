#pragma once

#include <exception>
#include <utility>

namespace platform {

// The first failure of several pieces of work that are all waited for: noted as each ends,
// raised once the last has ended.
class FirstFailure
{
public:
    void note(std::exception_ptr failure)
    {
        if (!m_failure)
            m_failure = std::move(failure);
    }
    bool any() const { return bool(m_failure); }
    void raise() const
    {
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
    std::exception_ptr m_failure;
};

} // namespace platform
