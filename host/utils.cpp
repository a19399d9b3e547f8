/*
 * Sets up console output and turns wide text from Windows into UTF-8. ProgramArguments splits the
 * command line and passes the arguments after the program name through WideToUtf8, which measures
 * first and then converts.
 */
#include "utils.h"

#include "platform/embedding/engine_embedding.h"

#include <windows.h>

#include <io.h>
#include <shellapi.h>

#include <climits>
#include <cstdio>
#include <cwchar>
#include <iostream>

namespace {

// Points a standard stream at the console; when that fails, the descriptor at least
// follows the standard output.
void ReopenOnConsole(FILE *stream, int descriptor)
{
    if (std::freopen("CONOUT$", "w", stream))
        return;
    const int output = _fileno(stdout);
    if (output >= 0)
        _dup2(output, descriptor);
}

} // namespace

void OpenDebugConsole()
{
    if (!AllocConsole())
        return;
    ReopenOnConsole(stdout, 1);
    ReopenOnConsole(stderr, 2);
    std::ios::sync_with_stdio();
    // Writes made while there was no console may have left error flags, and a flagged stream drops
    // its output until cleared.
    std::cout.clear();
    std::cerr.clear();
    std::wcout.clear();
    std::wcerr.clear();
    KioskResyncOutputStreams();
}

std::vector<std::string> ProgramArguments()
{
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments)
        return {};
    std::vector<std::string> result;
    // The first is the program's own name.
    for (int i = 1; i < count; ++i)
        result.push_back(WideToUtf8(arguments[i]));
    // The array and its texts are one block, freed only after the copies are made.
    LocalFree(arguments);
    return result;
}

std::string WideToUtf8(const wchar_t *text)
{
    if (!text)
        return {};
    // The length -1 makes the call count the terminator too: the single letter é gives 3, so
    // length is 2; empty input gives 1, so length is 0 and the result is empty.
    const int needed = WideCharToMultiByte(
        CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    // The count includes the terminator.
    const long long length = static_cast<long long>(needed) - 1;
    if (needed == 0 || length <= 0 || length > INT_MAX)
        return {};
    std::string result(static_cast<size_t>(length), '\0');
    const size_t inputLength = std::wcslen(text);
    if (inputLength > static_cast<size_t>(INT_MAX))
        return {};
    // Given the length without the terminator, this writes just the bytes measured above.
    const int converted = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text,
        static_cast<int>(inputLength), result.data(), static_cast<int>(length), nullptr, nullptr);
    if (converted == 0)
        return {};
    return result;
}
