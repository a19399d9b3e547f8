// UTF-8 conversions of wide text. A WCHAR here is a whole code point (see windows.h); a
// value in the surrogate range or above U+10FFFF is invalid, as an unpaired surrogate is
// in UTF-16.

#include <windows.h>

#include <string>

namespace {

// Put in place of invalid input unless the caller asked for an error. It takes three bytes in
// UTF-8.
const char32_t kReplacement = 0xFFFD;

bool validCodePoint(char32_t c)
{
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Expects a valid code point: the last branch does not check the upper limit. The lead byte tells
// the length and each following byte carries six bits. U+20AC, for example, gives 0xE0 | 0x2 =
// 0xE2, then 0x80 | 0x02 = 0x82, then 0x80 | 0x2C = 0xAC.
void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 sequence at text[i]; returns false (and moves past one byte) when the
// bytes there are not a valid, shortest-form sequence.
bool decodeUtf8(const unsigned char *text, size_t length, size_t &i, char32_t &out)
{
    const unsigned char lead = text[i];
    int extra = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        out = lead;
        ++i;
        return true;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        c = lead & 0x07;
    } else {
        // Left over here are continuation bytes without a lead, 0xC0 and 0xC1, which can start
        // only overlong forms, and 0xF5 upwards, which would exceed U+10FFFF.
        ++i;
        return false;
    }
    // i + extra is the index of the sequence's last byte, so a sequence cut off by the end of the
    // text is refused before bytes beyond it are read.
    if (i + extra >= length) {
        ++i;
        return false;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char next = text[i + k];
        if ((next & 0xC0) != 0x80) {
            // Just the lead byte is skipped, so the byte that broke the sequence is decoded
            // afresh. E2 41 42 gives one failure and then "AB".
            ++i;
            return false;
        }
        c = (c << 6) | (next & 0x3F);
    }
    const char32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
    // E0 80 80 passes the checks above but decodes to 0, below the 0x800 that three bytes must
    // reach. ED A0 80 decodes to the surrogate 0xD800 and is refused as well.
    if (c < minimum || !validCodePoint(c)) {
        ++i;
        return false;
    }
    i += extra + 1;
    out = c;
    return true;
}

} // namespace

extern "C" {

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
    LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar)
{
    // CP_ACP is handled as UTF-8 too. UTF-8 can express every valid character, so a default
    // character or a flag for its use is refused, as on Windows.
    if ((CodePage != CP_UTF8 && CodePage != CP_ACP) || !lpWideCharStr || cchWideChar == 0
        || cchWideChar < -1 || cbMultiByte < 0 || (cbMultiByte > 0 && !lpMultiByteStr)
        || lpDefaultChar || lpUsedDefaultChar) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (dwFlags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // With -1 the terminator is converted and counted: "abc" gives 4, while an explicit length of
    // 3 gives 3 and no terminator in the output.
    const size_t length
        = cchWideChar == -1 ? std::wcslen(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char32_t c = static_cast<char32_t>(lpWideCharStr[i]);
        if (!validCodePoint(c)) {
            if (dwFlags & WC_ERR_INVALID_CHARS) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    // The count is returned as an int, so a longer result could not be reported.
    if (out.size() > 0x7fffffffu) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // A size of zero asks for the length needed, after the whole text has been converted and
    // checked.
    if (cbMultiByte == 0)
        return static_cast<int>(out.size());
    // A buffer that is too small is left untouched; there is no partial copy.
    if (out.size() > static_cast<size_t>(cbMultiByte)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    out.copy(lpMultiByteStr, out.size());
    return static_cast<int>(out.size());
}

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
    LPWSTR lpWideCharStr, int cchWideChar)
{
    if ((CodePage != CP_UTF8 && CodePage != CP_ACP) || !lpMultiByteStr || cbMultiByte == 0
        || cbMultiByte < -1 || cchWideChar < 0 || (cchWideChar > 0 && !lpWideCharStr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (dwFlags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const size_t length = cbMultiByte == -1 ? std::char_traits<char>::length(lpMultiByteStr) + 1
                                            : static_cast<size_t>(cbMultiByte);
    const auto *bytes = reinterpret_cast<const unsigned char *>(lpMultiByteStr);
    std::wstring out;
    out.reserve(length);
    // The loop has no step of its own: decodeUtf8() moves i forward by at least one byte whether
    // it succeeds or fails, and the loop relies on that to end.
    for (size_t i = 0; i < length;) {
        char32_t c = 0;
        if (!decodeUtf8(bytes, length, i, c)) {
            if (dwFlags & MB_ERR_INVALID_CHARS) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            // One replacement stands for one skipped byte, so a text ending in the incomplete pair
            // E2 82 gets two of them.
            c = kReplacement;
        }
        out += static_cast<wchar_t>(c);
    }
    if (cchWideChar == 0)
        return static_cast<int>(out.size());
    if (out.size() > static_cast<size_t>(cchWideChar)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // std::wstring::copy adds no terminator; there is one only when the source length took it in.
    out.copy(lpWideCharStr, out.size());
    return static_cast<int>(out.size());
}

} // extern "C"
