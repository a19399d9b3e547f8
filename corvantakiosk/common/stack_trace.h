#pragma once

#include <QString>

#include <exception>

namespace corvanta {

// The current call stack as text, one frame per line, innermost first. C++ keeps no stack
// in its exceptions, so the error paths capture the stack where they catch the error.
QString captureStackTrace(int skipFrames = 1);

// The text of an error: what() of a standard exception, "unknown error" otherwise.
QString describeError(const std::exception_ptr &error);

} // namespace corvanta
