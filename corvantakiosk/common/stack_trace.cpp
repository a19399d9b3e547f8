/*
 * Turns the current call stack into numbered text lines with readable C++ names, and exceptions
 * into their message text. Frames that cannot be demangled are kept in their raw form.
 */
#include "corvantakiosk/common/stack_trace.h"

#include <QStringList>

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace corvanta {

namespace {

// "lib.so(_ZN3foo3barEv+0x1c) [0x7f..]" -> "lib.so(foo::bar()+0x1c) [0x7f..]"
QString demangleFrame(const char *frame)
{
    QString text = QString::fromLocal8Bit(frame);
    const qsizetype open = text.indexOf(QLatin1Char('('));
    const qsizetype plus = text.indexOf(QLatin1Char('+'), open);
    // A frame without a symbol name, such as "app(+0x1c)", has nothing to demangle.
    if (open < 0 || plus < 0 || plus == open + 1)
        return text;
    const QByteArray mangled = text.mid(open + 1, plus - open - 1).toLatin1();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status), &std::free);
    // Plain C names such as "main" are not mangled and end up here.
    if (status != 0 || !demangled)
        return text;
    return text.left(open + 1) + QString::fromLatin1(demangled.get()) + text.mid(plus);
}

} // namespace

QString captureStackTrace(int skipFrames)
{
    constexpr int maxFrames = 64;
    void *frames[maxFrames];
    const int count = backtrace(frames, maxFrames);
    // The strings share one allocated block, so only the array itself is freed.
    std::unique_ptr<char *, decltype(&std::free)> symbols(
        backtrace_symbols(frames, count), &std::free);
    if (!symbols)
        return {};
    QStringList lines;
    // With skipFrames 1 this function's own frame is left out and its caller becomes #0.
    for (int i = skipFrames; i < count; ++i)
        lines << QStringLiteral("#%1 %2").arg(i - skipFrames).arg(demangleFrame(symbols.get()[i]));
    return lines.join(QLatin1Char('\n'));
}

QString describeError(const std::exception_ptr &error)
{
    if (!error)
        return QStringLiteral("unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace corvanta
