#pragma once

#include "thermal_printing/models/paper_size.h"
#include "thermal_printing/platform/pos_styles.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <stdexcept>

namespace thermal_printing {

// Text or a picture the printer cannot be sent: a character outside Latin-1, a feed out of
// range, a picture too wide for one bit-image command.
class EscPosEncodingError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Our ESC/POS command builder. It remembers the style it last put on the wire, starting from
// the normal style, and writes a style command only where a new line's style differs. Text
// goes out as Latin-1; no code-table command is sent, the printer's default code page is
// relied on.
class EscPosBuilder
{
public:
    explicit EscPosBuilder(PaperSize paperSize = PaperSize::mm80)
        : m_paperSize(paperSize)
    { }

    PaperSize paperSize() const { return m_paperSize; }
    const PosStyles &keptStyle() const { return m_kept; }

    // One styled line: ESC $ 0 0, the style changes, FS ., the text in Latin-1, LF.
    QByteArray text(const QString &text, const PosStyles &styles);
    // ESC d n, n from 0 to 255.
    QByteArray feed(int lines);
    // A column bit-image picture, centred, in 24-dot stripes at double density. A dot prints
    // where the picture, laid over white, is darker than mid-grey.
    QByteArray image(const QImage &picture);
    // Five LF and a full cut.
    QByteArray cut();

    // Latin-1 bytes of `text` after the builder's own replacements; throws EscPosEncodingError
    // for a character above U+00FF.
    static QByteArray encode(const QString &text);
    // True when the picture prints a dot at (x, y).
    static bool isDark(QRgb pixel);

private:
    // Style commands for what differs from the kept style; the kept style becomes `styles`.
    QByteArray styleChanges(const PosStyles &styles);

    PaperSize m_paperSize;
    PosStyles m_kept;
};

} // namespace thermal_printing
