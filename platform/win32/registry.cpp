// Registry values, read from a JSON file: the file named by KIOSK_WIN32_REGISTRY holds an
// object whose keys are full key paths and whose values are objects of named values,
//   { "HKEY_CURRENT_USER\\Software\\...\\Personalize": { "AppsUseLightTheme": 0 } }
// A whole number from 0 to 4294967295 is a REG_DWORD, a larger one a REG_QWORD, a text a
// REG_SZ. Key paths and value names are compared without regard to ASCII case. The file is
// read at every call, so a change made while the program runs is seen at the next read.

#include "layer_state.h"

#include <nlohmann/json.hpp>

#include <QDebug>
#include <QFile>

#include <cstdlib>
#include <cstring>

using namespace win32layer;

namespace {

// Answers for three predefined keys. For another key the name is empty, which RegGetValueW turns
// into ERROR_INVALID_HANDLE.
std::string rootName(HKEY key)
{
    if (key == HKEY_CURRENT_USER)
        return "hkey_current_user";
    if (key == HKEY_LOCAL_MACHINE)
        return "hkey_local_machine";
    if (key == HKEY_CLASSES_ROOT)
        return "hkey_classes_root";
    return {};
}

std::string lowerUtf8(std::string text)
{
    // Working byte by byte does not harm UTF-8, because the bytes of a multi-byte character are
    // all 0x80 or higher and fall outside A to Z.
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Brings both the requested path and the paths in the file to one form, so that they can be
// compared with ==. "HKCU\\Software\\" becomes "hkey_current_user\\software". Lowering has to come
// first, as the short root names are matched in lower case.
std::string normalisedPath(std::string path)
{
    path = lowerUtf8(std::move(path));
    if (path.starts_with("hkcu\\"))
        path = "hkey_current_user\\" + path.substr(5);
    else if (path.starts_with("hklm\\"))
        path = "hkey_local_machine\\" + path.substr(5);
    while (path.ends_with("\\"))
        path.pop_back();
    return path;
}

// One value in the form RegGetValueW copies out: numbers in the machine's own byte order, texts as
// wide characters with their terminator.
struct RegistryValue
{
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
};

// The caller passes keyPath through normalisedPath() and valueName through lowerUtf8() beforehand;
// here just the file's side is converted. The out parameter is written on success alone.
LSTATUS readValue(const std::string &keyPath, const std::string &valueName, RegistryValue &out)
{
    const char *file = std::getenv("KIOSK_WIN32_REGISTRY");
    if (!file || !*file)
        return ERROR_FILE_NOT_FOUND;
    QFile source(QString::fromLocal8Bit(file));
    if (!source.open(QIODevice::ReadOnly))
        return ERROR_FILE_NOT_FOUND;
    const QByteArray text = source.readAll();
    // The last argument turns parse exceptions off, so a malformed file yields a discarded value
    // to test for. Nothing may be thrown through the extern "C" caller.
    nlohmann::ordered_json document
        = nlohmann::ordered_json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        qWarning("Registry file %s is not a JSON object; no value can be read from it", file);
        return ERROR_BADDB;
    }
    const nlohmann::ordered_json *values = nullptr;
    for (const auto &[path, content] : document.items()) {
        // The ordered document keeps the file's order, so the first of two spellings of a key
        // wins. An entry that is not an object is passed over, and a later spelling can still
        // match.
        if (normalisedPath(path) == keyPath && content.is_object()) {
            values = &content;
            break;
        }
    }
    if (!values)
        return ERROR_FILE_NOT_FOUND;
    for (const auto &[name, value] : values->items()) {
        if (lowerUtf8(name) != valueName)
            continue;
        // Negative numbers, fractions, booleans and nested values pass both this test and the text
        // test below, and end in ERROR_BADDB.
        if (value.is_number_unsigned()
            || (value.is_number_integer() && value.get<int64_t>() >= 0)) {
            const uint64_t number = value.get<uint64_t>();
            // 4294967295 still fits the four bytes of a REG_DWORD; 4294967296 takes the eight of a
            // REG_QWORD.
            if (number <= 0xffffffffULL) {
                const DWORD dword = static_cast<DWORD>(number);
                out.type = REG_DWORD;
                out.bytes.resize(sizeof dword);
                std::memcpy(out.bytes.data(), &dword, sizeof dword);
            } else {
                out.type = REG_QWORD;
                out.bytes.resize(sizeof number);
                std::memcpy(out.bytes.data(), &number, sizeof number);
            }
            return ERROR_SUCCESS;
        }
        if (value.is_string()) {
            // The terminator is part of the stored data and of the size reported: "abc" counts as
            // four characters, and an empty text as one.
            const std::wstring wide
                = toWide(QString::fromStdString(value.get<std::string>())) + L'\0';
            out.type = REG_SZ;
            out.bytes.resize(wide.size() * sizeof(WCHAR));
            std::memcpy(out.bytes.data(), wide.data(), out.bytes.size());
            return ERROR_SUCCESS;
        }
        qWarning("Registry value %s of %s has a type the registry file cannot hold", name.c_str(),
            keyPath.c_str());
        return ERROR_BADDB;
    }
    return ERROR_FILE_NOT_FOUND;
}

// The caller's RRF_RT_ bits say which types it accepts. The default branch serves REG_NONE, the
// type a RegistryValue starts with.
bool typeAllowed(DWORD type, DWORD flags)
{
    switch (type) {
    case REG_DWORD:
        return flags & RRF_RT_REG_DWORD;
    case REG_QWORD:
        return flags & RRF_RT_REG_QWORD;
    case REG_SZ:
        return flags & RRF_RT_REG_SZ;
    default:
        return flags & RRF_RT_REG_NONE;
    }
}

} // namespace

extern "C" {

LSTATUS WINAPI RegGetValueW(HKEY hkey, LPCWSTR lpSubKey, LPCWSTR lpValue, DWORD dwFlags,
    LPDWORD pdwType, PVOID pvData, LPDWORD pcbData)
{
    // At least one type bit is required, and a buffer needs a size to go with it. A size without a
    // buffer is fine and asks for the length.
    if ((dwFlags & RRF_RT_ANY) == 0 || (pvData && !pcbData))
        return ERROR_INVALID_PARAMETER;
    const std::string root = rootName(hkey);
    if (root.empty())
        return ERROR_INVALID_HANDLE;
    std::string keyPath = root;
    const std::string subKey = lpSubKey ? toUtf8(lpSubKey) : std::string();
    // With a null or empty subkey the values of the root key itself are read.
    if (!subKey.empty())
        keyPath += "\\" + subKey;
    keyPath = normalisedPath(keyPath);
    // A null value name is treated as an empty one and finds the entry whose name in the file is
    // "".
    const std::string valueName = lowerUtf8(lpValue ? toUtf8(lpValue) : std::string());

    RegistryValue value;
    const LSTATUS status = readValue(keyPath, valueName, value);
    if (status != ERROR_SUCCESS)
        return status;
    // Checked before an output is written, so a refused type leaves the caller's variables as they
    // were.
    if (!typeAllowed(value.type, dwFlags))
        return ERROR_UNSUPPORTED_TYPE;
    if (pdwType)
        *pdwType = value.type;
    const DWORD size = static_cast<DWORD>(value.bytes.size());
    if (!pvData) {
        if (pcbData)
            *pcbData = size;
        return ERROR_SUCCESS;
    }
    // The variable carries the buffer's capacity in and the needed size out. If 8 comes in for a
    // 16-byte text, 16 goes back with ERROR_MORE_DATA and no data is copied; the caller can
    // enlarge its buffer and call again.
    if (*pcbData < size) {
        *pcbData = size;
        return ERROR_MORE_DATA;
    }
    std::memcpy(pvData, value.bytes.data(), size);
    *pcbData = size;
    return ERROR_SUCCESS;
}

} // extern "C"
