/*
 * Turns an ESC/POS byte stream into text by moving one cursor through it from the front. The run
 * loop calls step, which looks at the bytes under the cursor, picks out a command, a run of text
 * or a lone byte, and hands a length and a description to add. That method writes the line and
 * moves the cursor, so the length a branch passes also decides where the next command is read. A
 * wrong operand count in one branch would therefore garble the lines after it.
 */
#include "escpos_listing.h"

#include <QStringList>

namespace receipt_bytes {

namespace {

class Lister
{
public:
    explicit Lister(const QByteArray &bytes)
        : m_bytes(bytes)
    { }

    QString run()
    {
        while (m_pos < m_bytes.size())
            step();
        // The trailing newline is added outside the join, so an empty stream gives a single
        // newline.
        return m_lines.join(u'\n') + u'\n';
    }

private:
    // Gives 0 to 255, or -1 past the end, which matches no command code. The cast keeps bytes from
    // 0x80 up from turning negative where char is signed.
    int byteAt(qsizetype i) const { return i < m_bytes.size() ? quint8(m_bytes[i]) : -1; }

    void add(qsizetype length, const QString &what)
    {
        // A command cut short by the end of the stream is clipped: a three-byte command with two
        // bytes left advances by two.
        length = std::min(length, m_bytes.size() - m_pos);
        QStringList hex;
        for (qsizetype i = 0; i < std::min<qsizetype>(length, 6); ++i)
            hex << QStringLiteral("%1").arg(byteAt(m_pos + i), 2, 16, QLatin1Char('0')).toUpper();
        // Six hex pairs with their spaces take 17 characters and this mark brings them to 20, the
        // padded width below, so descriptions stay aligned.
        if (length > 6)
            hex << QStringLiteral("..");
        m_lines << QStringLiteral("%1  %2  %3")
                       .arg(m_pos, 6, 10, QLatin1Char('0'))
                       .arg(hex.join(u' '), -20)
                       .arg(what);
        m_pos += length;
    }

    static QString justification(int n)
    {
        // The operand may be a number or an ASCII digit: 1 and 0x31 both read as centre.
        switch (n) {
        case 0:
        case '0':
            return QStringLiteral("left");
        case 1:
        case '1':
            return QStringLiteral("centre");
        case 2:
        case '2':
            return QStringLiteral("right");
        }
        return QStringLiteral("?");
    }

    static QString onOff(int n)
    {
        // Other values are shown as numbers, so an underline operand of 2 reads "2".
        return n == 1 ? QStringLiteral("on") : n == 0 ? QStringLiteral("off") : QString::number(n);
    }

    void step()
    {
        const int b = byteAt(m_pos);
        const int n1 = byteAt(m_pos + 1);
        const int n2 = byteAt(m_pos + 2);
        if (b == 0x1B) {
            // A code without a case leaves the switch and reaches the end of step, which lists the
            // lead byte alone: 1B 70 gives "byte 1b", then 70 starts a text run.
            switch (n1) {
            case '@':
                return add(2, QStringLiteral("ESC @        initialise"));
            case 'a':
                return add(3,
                    QStringLiteral("ESC a %1     justify %2")
                        .arg(n2, 2, 16, QLatin1Char('0'))
                        .arg(justification(n2)));
            case '$':
                return add(4,
                    QStringLiteral("ESC $ %1 %2    absolute position")
                        .arg(n2)
                        .arg(byteAt(m_pos + 3)));
            case 'E':
                return add(3, QStringLiteral("ESC E %1      bold %2").arg(n2).arg(onOff(n2)));
            case '-':
                return add(3, QStringLiteral("ESC - %1      underline %2").arg(n2).arg(onOff(n2)));
            case 'd':
                return add(3, QStringLiteral("ESC d %1      feed %1 lines").arg(n2));
            case '3':
                return add(3, QStringLiteral("ESC 3 %1      line spacing %1").arg(n2));
            case '2':
                return add(2, QStringLiteral("ESC 2        default line spacing"));
            case '*': {
                // The width is low byte first: 40 01 is 64 + 256 = 320 columns. In mode 33 each
                // column takes three bytes, so the command is 5 + 960 = 965 bytes long.
                const int width = byteAt(m_pos + 3) + 256 * byteAt(m_pos + 4);
                const int perColumn = n2 == 33 ? 3 : 1;
                const qsizetype length = 5 + qsizetype(width) * perColumn;
                const QByteArray data = m_bytes.mid(m_pos + 5, length - 5);
                int dots = 0;
                for (char c : data)
                    dots += __builtin_popcount(quint8(c));
                return add(length,
                    QStringLiteral("ESC * %1 w=%2 column image, %3 dots set, checksum %4")
                        .arg(n2)
                        .arg(width)
                        .arg(dots)
                        .arg(qChecksum(data), 4, 16, QLatin1Char('0')));
            }
            }
        } else if (b == 0x1D) {
            switch (n1) {
            case 'B':
                return add(3, QStringLiteral("GS B %1       reverse %2").arg(n2).arg(onOff(n2)));
            case '!':
                // The high four bits hold the extra width and the low four the extra height: 10
                // reads as 2 wide x 1 high.
                return add(3,
                    QStringLiteral("GS ! %1      size %2 wide x %3 high")
                        .arg(n2, 2, 16, QLatin1Char('0'))
                        .arg((n2 >> 4) + 1)
                        .arg((n2 & 0x0F) + 1));
            case 'V':
                return add(3, QStringLiteral("GS V %1      cut").arg(n2));
            }
        } else if (b == 0x1C && n1 == '.') {
            return add(2, QStringLiteral("FS .         cancel Kanji mode"));
        } else if (b == 0x0A) {
            return add(1, QStringLiteral("LF"));
        } else if (b >= 0x20) {
            qsizetype end = m_pos;
            QString text;
            while (end < m_bytes.size() && quint8(m_bytes[end]) >= 0x20) {
                const int c = quint8(m_bytes[end]);
                // Quotes and backslashes are escaped, and bytes from 0x7F up become \x codes, so
                // the quoted text stays unambiguous.
                if (c == '"' || c == '\\')
                    text += u'\\';
                if (c < 0x7F)
                    text += QChar(c);
                else
                    text += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
                ++end;
            }
            return add(end - m_pos, QStringLiteral("text \"%1\" (%2)").arg(text).arg(end - m_pos));
        }
        add(1, QStringLiteral("byte %1").arg(b, 2, 16, QLatin1Char('0')));
    }

    // Held by reference, so the caller's bytes must outlive the object.
    const QByteArray &m_bytes;
    qsizetype m_pos = 0;
    QStringList m_lines;
};

} // namespace

QString escposListing(const QByteArray &bytes)
{
    return Lister(bytes).run();
}

} // namespace receipt_bytes
