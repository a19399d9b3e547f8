#pragma once

#include "platform/async/first_failure.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <future>
#include <thread>
#include <vector>

namespace platform {

// How many parts `count` items are cut into for inParts: at least `leastPerPart` items a part,
// at most `mostParts` parts and no more than the machine's cores; always one or more.
inline std::size_t partsFor(std::size_t count, std::size_t leastPerPart, std::size_t mostParts)
{
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp(count / std::max<std::size_t>(1, leastPerPart), std::size_t(1),
        std::max<std::size_t>(1, std::min(mostParts, cores)));
}

// Waits for every one of `others`, noting the failure of each in `failure`.
inline void waitForEach(std::vector<std::future<void>> &others, FirstFailure &failure)
{
    for (std::future<void> &other : others) {
        try {
            other.get();
        } catch (...) {
            failure.note(std::current_exception());
        }
    }
}

// Runs `work(part, begin, end)` over the items [0, count) cut into `parts` runs of the same
// length: the first on this thread, the others on threads of their own. Every part has ended
// before this returns, or raises the first failure of any part, so the work may use what lives
// in the caller's frame; each part must touch only its own items.
template<class Work>
void inParts(std::size_t count, std::size_t parts, Work &&work)
{
    parts = std::max<std::size_t>(1, parts);
    const std::size_t step = (count + parts - 1) / parts;
    std::vector<std::future<void>> others;
    others.reserve(parts - 1);
    for (std::size_t part = 1; part < parts; ++part) {
        const std::size_t begin = std::min(count, part * step);
        const std::size_t end = std::min(count, begin + step);
        others.push_back(
            std::async(std::launch::async, [&work, part, begin, end] { work(part, begin, end); }));
    }
    FirstFailure failure;
    try {
        work(std::size_t(0), std::size_t(0), std::min(count, step));
    } catch (...) {
        failure.note(std::current_exception());
    }
    waitForEach(others, failure);
    failure.raise();
}

} // namespace platform
