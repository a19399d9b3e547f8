/*
 * Turns the text of an environment file into a hash of names and values and serves it from one
 * shared reader. Both load paths go through the same parser, replace the previous values as a
 * whole and then set the loaded flag. The reads test that flag first, so a file that was not
 * loaded and a name that is not set raise different errors.
 */
#include "platform/env/dotenv.h"

#include <QFile>
#include <QFileInfo>

namespace platform {

NotInitializedError::NotInitializedError()
    : std::runtime_error("NotInitializedError: the environment file has not been loaded")
{ }

DotEnv &DotEnv::instance()
{
    static DotEnv env;
    return env;
}

void DotEnv::load(const QString &filePath)
{
    // Old values go before the new file is looked at, so a throw further down cannot leave an
    // earlier file's values readable.
    clear();
    QFile file(filePath);
    if (!file.exists())
        throw DotEnvError(
            QStringLiteral("environment file not found: %1").arg(filePath).toStdString());
    if (!file.open(QIODevice::ReadOnly)) {
        throw DotEnvError(QStringLiteral("environment file cannot be read: %1 (%2)")
                              .arg(filePath, file.errorString())
                              .toStdString());
    }
    const QString text = QString::fromUtf8(file.readAll());
    // White space alone counts as empty, but a file holding only comments passes and loads with no
    // values.
    if (text.trimmed().isEmpty())
        throw DotEnvError(
            QStringLiteral("environment file is empty: %1").arg(filePath).toStdString());
    m_values = parse(text);
    m_loaded = true;
}

void DotEnv::loadFromString(const QString &text)
{
    // Unlike load(), this accepts empty text and still counts as loaded.
    m_values = parse(text);
    m_loaded = true;
}

void DotEnv::clear()
{
    m_values.clear();
    m_loaded = false;
}

bool DotEnv::isLoaded() const
{
    return m_loaded;
}

QString DotEnv::get(const QString &key, const std::optional<QString> &fallback) const
{
    if (!m_loaded)
        throw NotInitializedError();
    // A name that is present with an empty value is found here: KEY= returns an empty string, not
    // the fallback.
    auto it = m_values.constFind(key);
    if (it != m_values.constEnd())
        return it.value();
    if (fallback)
        return *fallback;
    throw DotEnvError(
        QStringLiteral("%1 is not set in the environment file").arg(key).toStdString());
}

std::optional<QString> DotEnv::maybeGet(const QString &key) const
{
    if (!m_loaded)
        throw NotInitializedError();
    auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return it.value();
}

QHash<QString, QString> DotEnv::values() const
{
    if (!m_loaded)
        throw NotInitializedError();
    return m_values;
}

namespace {

// The value of a double-quoted entry, with its escapes resolved.
QString unescapeDoubleQuoted(QStringView raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        // The pair is consumed together, so two backslashes followed by n give one backslash and
        // the letter n, not a line break.
        if (c == u'\\' && i + 1 < raw.size()) {
            const QChar next = raw[++i];
            if (next == u'n')
                out += u'\n';
            else if (next == u'r')
                out += u'\r';
            else if (next == u't')
                out += u'\t';
            else
                out += next; // \" \\ \$ and any other escaped character stand for themselves
        } else {
            out += c;
        }
    }
    return out;
}

// Finds the closing quote of a value that opens with `quote` at index 0, skipping escaped
// quotes in double-quoted values. Returns -1 when the quote is never closed.
qsizetype closingQuote(QStringView value, QChar quote)
{
    for (qsizetype i = 1; i < value.size(); ++i) {
        // In single quotes a backslash is an ordinary character, so 'a\' closes at index 3, while
        // "a\"b" closes at index 5.
        if (quote == u'"' && value[i] == u'\\') {
            ++i;
            continue;
        }
        if (value[i] == quote)
            return i;
    }
    return -1;
}

} // namespace

QHash<QString, QString> DotEnv::parse(const QString &text)
{
    // Values are taken literally: no $VARIABLE expansion, so a password holding '$' survives.
    QHash<QString, QString> result;
    QString normalised = text;
    // CRLF is folded first; otherwise the lone-CR pass below would turn each one into two line
    // breaks.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(u'\r', u'\n');
    // trimmed() does not count a byte order mark as white space, so it would become part of the
    // first name.
    if (normalised.startsWith(QChar(0xFEFF)))
        normalised.remove(0, 1);

    const QStringList lines = normalised.split(u'\n');
    for (const QString &rawLine : lines) {
        QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(QStringLiteral("export "))
            || line.startsWith(QStringLiteral("export\t")))
            line = line.mid(7).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue; // not an assignment, or no name
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty() || key.contains(u' ') || key.contains(u'\t'))
            continue;
        QString value = line.mid(eq + 1).trimmed();

        if (!value.isEmpty() && (value[0] == u'"' || value[0] == u'\'')) {
            const QChar quote = value[0];
            const qsizetype end = closingQuote(value, quote);
            if (end > 0) {
                // Whatever follows the closing quote is dropped: KEY="ab" # note has end = 3 and
                // yields the two characters ab.
                const QStringView inner = QStringView(value).mid(1, end - 1);
                value = quote == u'"' ? unescapeDoubleQuoted(inner) : inner.toString();
                result.insert(key, value);
                continue;
            }
            // An unclosed quote is kept as written.
        }
        // An unquoted value ends at a '#' that follows white space.
        for (qsizetype i = 1; i < value.size(); ++i) {
            // KEY=a#b keeps a#b and KEY=a #b gives a. The scan starts at 1, so KEY=#fff keeps its
            // leading #.
            if (value[i] == u'#' && value[i - 1].isSpace()) {
                value = value.left(i).trimmed();
                break;
            }
        }
        // A name given twice keeps its last value.
        result.insert(key, value);
    }
    return result;
}

} // namespace platform
