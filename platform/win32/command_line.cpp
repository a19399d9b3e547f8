// The process command line as one wide text, and its splitting into arguments by the rules
// of the Windows C runtime.
//
// On Linux the command line is built from the process's own arguments (/proc/self/cmdline):
// each argument is quoted so that CommandLineToArgvW gives it back unchanged. Bytes that are
// not UTF-8 become unpaired surrogate values, so that converting such an argument back to
// UTF-8 fails as it does on Windows for text that has no UTF-8 form.

#include "layer_state.h"

#include <shellapi.h>

#include <QFile>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace win32layer;

namespace {

// GetCommandLineW hands out a pointer into this text, so it must outlive the call. Setting new
// arguments replaces the text, and earlier pointers may then no longer hold.
std::wstring &commandLine()
{
    static std::wstring line;
    return line;
}

// Kept apart from the text, so that a line set from an empty argument list is not taken for one
// that was never set.
bool &commandLineSet()
{
    static bool set = false;
    return set;
}

std::wstring decodeArgument(const std::string &bytes)
{
    std::wstring out;
    // With MB_ERR_INVALID_CHARS one bad byte makes the whole conversion return 0, which leads to
    // the piecewise decoding below.
    const int needed = MultiByteToWideChar(
        CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (!bytes.empty() && needed > 0) {
        out.resize(static_cast<size_t>(needed));
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
            static_cast<int>(bytes.size()), out.data(), needed);
        return out;
    }
    // Not UTF-8: decode what is valid, and keep each stray byte as 0xDC00 + byte.
    for (size_t i = 0; i < bytes.size();) {
        size_t length = 1;
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // The lead byte gives the expected length. Bytes that cannot start a sequence keep length
        // 1, fail the conversion and end up as stray bytes.
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4;
        if (i + length <= bytes.size()) {
            wchar_t c = 0;
            if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data() + i,
                    static_cast<int>(length), &c, 1)
                == 1) {
                out += c;
                i += length;
                continue;
            }
        }
        out += static_cast<wchar_t>(0xDC00 + lead);
        // Only one byte is skipped, so decoding resumes at the very next one: 61 FF 62 gives 'a',
        // 0xDCFF, 'b'.
        ++i;
    }
    return out;
}

void appendQuoted(std::wstring &line, const std::wstring &argument)
{
    // An empty argument needs quotes or it would vanish between the blanks. Backslashes alone need
    // none, as they are special only before a quote.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    for (size_t i = 0;; ++i) {
        size_t backslashes = 0;
        while (i < argument.size() && argument[i] == L'\\') {
            ++backslashes;
            ++i;
        }
        if (i == argument.size()) {
            line.append(backslashes * 2, L'\\');
            break;
        }
        if (argument[i] == L'"') {
            // Doubled, plus one to escape the quote itself. One backslash before a quote becomes
            // three, which the parser halves to one and follows with a literal quote.
            line.append(backslashes * 2 + 1, L'\\');
            line += L'"';
        } else {
            line.append(backslashes, L'\\');
            line += argument[i];
        }
    }
    line += L'"';
}

void appendProgramName(std::wstring &line, const std::wstring &program)
{
    // The program name takes no escapes: it is quoted when it holds a blank.
    if (program.find_first_of(L" \t") != std::wstring::npos)
        line += L'"' + program + L'"';
    else
        line += program;
}

std::wstring buildCommandLine(const std::vector<std::string> &arguments)
{
    std::wstring line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::wstring wide = decodeArgument(arguments[i]);
        if (i == 0) {
            appendProgramName(line, wide);
        } else {
            line += L' ';
            appendQuoted(line, wide);
        }
    }
    return line;
}

std::vector<std::string> ownArguments()
{
    QFile file(QStringLiteral("/proc/self/cmdline"));
    std::vector<std::string> arguments;
    if (!file.open(QIODevice::ReadOnly))
        return arguments;
    const QByteArray content = file.readAll();
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = content.indexOf('\0', start);
        if (end < 0)
            end = content.size();
        // An empty argument, two NULs in a row, is kept as an empty string. The NUL after the last
        // argument ends the loop and adds nothing.
        arguments.emplace_back(content.constData() + start, static_cast<size_t>(end - start));
        start = end + 1;
    }
    return arguments;
}

bool isBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

} // namespace

namespace win32layer {

void setCommandLineArguments(const std::vector<std::string> &arguments)
{
    commandLine() = buildCommandLine(arguments);
    commandLineSet() = true;
}

} // namespace win32layer

extern "C" {

LPWSTR WINAPI GetCommandLineW(void)
{
    if (!commandLineSet())
        setCommandLineArguments(ownArguments());
    return commandLine().data();
}

LPWSTR *WINAPI CommandLineToArgvW(LPCWSTR lpCmdLine, int *pNumArgs)
{
    if (!pNumArgs) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::wstring> arguments;
    if (!lpCmdLine || !*lpCmdLine) {
        // An empty command line stands for the program alone.
        const std::vector<std::string> own = ownArguments();
        // The result holds at least one argument, an empty one if the process's own cannot be
        // read.
        arguments.push_back(own.empty() ? std::wstring() : decodeArgument(own.front()));
    } else {
        const wchar_t *p = lpCmdLine;
        std::wstring program;
        // In the program name backslashes are plain text and a quote matters only at the start. A
        // line that begins with a blank therefore gives an empty program name.
        if (*p == L'"') {
            ++p;
            while (*p && *p != L'"')
                program += *p++;
            if (*p == L'"')
                ++p;
        } else {
            while (*p && !isBlank(*p))
                program += *p++;
        }
        arguments.push_back(program);
        for (;;) {
            while (isBlank(*p))
                ++p;
            if (!*p)
                break;
            std::wstring argument;
            bool quoted = false;
            // Blanks end an argument only outside quotes; a quote left open runs to the end of the
            // line.
            while (*p && (quoted || !isBlank(*p))) {
                size_t backslashes = 0;
                while (*p == L'\\') {
                    ++backslashes;
                    ++p;
                }
                if (*p == L'"') {
                    // Before a quote, each pair of backslashes stands for one. An odd one left
                    // over makes the quote literal; otherwise the quote opens or closes quoting.
                    argument.append(backslashes / 2, L'\\');
                    if (backslashes % 2) {
                        argument += L'"';
                        ++p;
                    } else if (quoted && p[1] == L'"') {
                        // A doubled quote inside quotes is one literal quote, and quoting goes on:
                        // "a""b" gives a"b.
                        argument += L'"';
                        p += 2;
                    } else {
                        quoted = !quoted;
                        ++p;
                    }
                } else {
                    argument.append(backslashes, L'\\');
                    // Tested again because skipping the backslashes may have reached a blank or
                    // the end of the line.
                    if (*p && (quoted || !isBlank(*p)))
                        argument += *p++;
                }
            }
            arguments.push_back(argument);
        }
    }

    // One block: the pointer array, then the texts.
    size_t bytes = (arguments.size() + 1) * sizeof(LPWSTR);
    for (const std::wstring &argument : arguments)
        bytes += (argument.size() + 1) * sizeof(WCHAR);
    // Allocated with malloc to match the free in LocalFree, so the caller releases pointers and
    // texts with one call.
    auto *block = static_cast<LPWSTR *>(std::malloc(bytes));
    if (!block) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nullptr;
    }
    // The texts start behind the pointers and the null entry that closes the array; that entry is
    // not part of the reported count.
    auto *text = reinterpret_cast<WCHAR *>(block + arguments.size() + 1);
    for (size_t i = 0; i < arguments.size(); ++i) {
        block[i] = text;
        std::memcpy(text, arguments[i].c_str(), (arguments[i].size() + 1) * sizeof(WCHAR));
        text += arguments[i].size() + 1;
    }
    block[arguments.size()] = nullptr;
    *pNumArgs = static_cast<int>(arguments.size());
    return block;
}

// Accepts null, for which free does nothing. The null result means success.
HLOCAL WINAPI LocalFree(HLOCAL hMem)
{
    std::free(hMem);
    return nullptr;
}

} // extern "C"
