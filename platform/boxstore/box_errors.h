#pragma once

#include <stdexcept>

namespace platform {

// Any failure of the box store: a file that cannot be opened or is damaged, a statement that
// fails, a value of the wrong kind or one that cannot be decoded.
class BoxStoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// An operation on a box that is not open (never opened, or it failed to open).
class BoxNotOpenError : public BoxStoreError
{
public:
    using BoxStoreError::BoxStoreError;
};

// Another live process holds the box's lock. The box's files belong to that process: they are
// neither damaged nor ours to delete.
class BoxLockedError : public BoxStoreError
{
public:
    using BoxStoreError::BoxStoreError;
};

// The box's stored form is one this build does not know (written by a newer build, say). Its
// files are kept as they are: they are not damaged, and replacing them would lose their data.
class BoxVersionError : public BoxStoreError
{
public:
    using BoxStoreError::BoxStoreError;
};

} // namespace platform
