/*
 * Builds ESC/POS byte sequences for text lines, feeds, cuts and pictures, and returns each piece
 * to the caller. Text and pictures share a kept style, and only differences from it are sent. The
 * pieces must therefore reach the printer completely and in the order they were built, or the kept
 * style no longer matches the device. Input that does not fit a command raises
 * EscPosEncodingError.
 */
#include "thermal_printing/platform/escpos_builder.h"

#include <string>

namespace thermal_printing {

namespace {

constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;
constexpr char FS = 0x1C;
constexpr char LF = 0x0A;

constexpr int kStripeDots = 24;

// Takes ints so that commands can mix characters with computed numbers; each is cut to its low
// byte.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    out.reserve(int(values.size()));
    for (int v : values)
        out.append(char(v));
    return out;
}

// Gives the ASCII digit, not the number: '1' is the byte 0x31.
char alignDigit(PosAlign align)
{
    switch (align) {
    case PosAlign::center:
        return '1';
    case PosAlign::right:
        return '2';
    case PosAlign::left:
        break;
    }
    return '0';
}

} // namespace

QByteArray EscPosBuilder::styleChanges(const PosStyles &styles)
{
    QByteArray out;
    if (styles.align != m_kept.align)
        out += bytes({ESC, 'a', alignDigit(styles.align)});
    if (styles.bold != m_kept.bold)
        out += bytes({ESC, 'E', styles.bold ? 1 : 0});
    if (styles.reverse != m_kept.reverse)
        out += bytes({GS, 'B', styles.reverse ? 1 : 0});
    if (styles.underline != m_kept.underline)
        out += bytes({ESC, '-', styles.underline ? 1 : 0});
    // Both factors share one byte, width in the high half and height in the low half, each less
    // one. Width 2 and height 3 give 16 * 1 + 2 = 18.
    if (styles.width != m_kept.width || styles.height != m_kept.height)
        out += bytes({GS, '!', 16 * (styles.width - 1) + (styles.height - 1)});
    m_kept = styles;
    return out;
}

QByteArray EscPosBuilder::encode(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        char16_t u = ch.unicode();
        // These two characters are replaced by plain ASCII quote marks before the range check.
        if (u == u'\u00B4')
            u = u'\'';
        else if (u == u'\u00BB')
            u = u'"';
        // Each character becomes one byte, so a code above 0xFF cannot be sent; the whole text
        // fails and nothing is returned.
        if (u > 0xFF)
            throw EscPosEncodingError("character U+"
                + QString::number(u, 16).toUpper().toStdString() + " is outside Latin-1");
        out.append(char(u));
    }
    return out;
}

QByteArray EscPosBuilder::text(const QString &text, const PosStyles &styles)
{
    if (styles.width < 1 || styles.width > 8 || styles.height < 1 || styles.height > 8)
        throw EscPosEncodingError("character size must be 1 to 8");
    // Encode first so that a failing line leaves the kept style alone.
    const QByteArray encoded = encode(text);
    QByteArray out = bytes({ESC, '$', 0, 0});
    out += styleChanges(styles);
    // Leaves Kanji mode, so that bytes above 0x7F print as single characters and are not paired.
    out += bytes({FS, '.'});
    out += encoded;
    out += LF;
    return out;
}

QByteArray EscPosBuilder::feed(int lines)
{
    // The count travels in one byte; a larger one would wrap, 256 becoming 0.
    if (lines < 0 || lines > 255)
        throw EscPosEncodingError("feed of " + std::to_string(lines) + " lines");
    return bytes({ESC, 'd', lines});
}

QByteArray EscPosBuilder::cut()
{
    // The line feeds go first, to move the last printed lines onwards before the cut.
    return QByteArray(5, LF) + bytes({GS, 'V', 48});
}

bool EscPosBuilder::isDark(QRgb pixel)
{
    // Grey level 0.299 R + 0.587 G + 0.114 B of the pixel laid over white paper, worked in
    // whole numbers (scaled by 1000 x 255) so that mid-grey falls the same way everywhere.
    const int alpha = qAlpha(pixel);
    const auto overWhite = [alpha](int channel) {
        return channel * alpha + 255 * (255 - alpha);
    };
    const int grey = 299 * overWhite(qRed(pixel)) + 587 * overWhite(qGreen(pixel))
        + 114 * overWhite(qBlue(pixel));
    // For opaque grey, 127 is dark and 128 is not. A fully transparent pixel counts as white. The
    // largest sum, 1000 * 255 * 255 = 65025000, fits an int.
    return grey < 128 * 1000 * 255;
}

QByteArray EscPosBuilder::image(const QImage &picture)
{
    // The rows are read as QRgb below, which needs this 32-bit layout.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    const int width = argb.width();
    const int height = argb.height();
    if (width > 0xFFFF)
        throw EscPosEncodingError("picture wider than 65535 dots");

    PosStyles centred;
    centred.align = PosAlign::center;
    // This also updates the kept style, so a following left-aligned text sends its alignment
    // again.
    QByteArray out = styleChanges(centred);
    out += bytes({FS, '.'});
    // Zero line spacing lets the stripes meet without white gaps.
    out += bytes({ESC, '3', 0});

    // Rounds up: a height of 50 gives 73 / 24 = 3 stripes, the last holding two picture rows. A
    // height of 0 gives none.
    const int stripes = (height + kStripeDots - 1) / kStripeDots;
    out.reserve(out.size() + stripes * (6 + 3 * width) + 2);
    for (int stripe = 0; stripe < stripes; ++stripe) {
        // The width goes low byte first: 384 becomes 0x80, 0x01.
        out += bytes({ESC, '*', 33, width & 0xFF, (width >> 8) & 0xFF});
        const int top = stripe * kStripeDots;
        QByteArray columns(3 * width, '\0');
        for (int dy = 0; dy < kStripeDots; ++dy) {
            const int y = top + dy;
            if (y >= height)
                break; // the padding below the picture stays blank
            const auto *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
            // Each column takes three bytes from top to bottom, highest bit uppermost. For dy = 10
            // that is byte 1 and bit 0x20.
            const int byteInColumn = dy / 8;
            const char bit = char(0x80 >> (dy % 8));
            for (int x = 0; x < width; ++x) {
                if (isDark(row[x]))
                    columns[3 * x + byteInColumn] = char(columns[3 * x + byteInColumn] | bit);
            }
        }
        out += columns;
        out += LF;
    }
    // Restores the default line spacing, which later text lines would otherwise lack.
    out += bytes({ESC, '2'});
    return out;
}

} // namespace thermal_printing
