#pragma once

#include <string>
#include <vector>

// Opens a console of the program's own and points the standard streams at it; used when a
// debugger is attached and there is no parent console to write to.
void OpenDebugConsole();

// The program's command-line arguments without the program name, as UTF-8. An argument
// that has no UTF-8 form keeps its place as an empty text.
std::vector<std::string> ProgramArguments();

// UTF-8 form of a null-terminated wide text; empty for null, for empty input and for text
// that cannot be converted (an unpaired surrogate).
std::string WideToUtf8(const wchar_t *text);
