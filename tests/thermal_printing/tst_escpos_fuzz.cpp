/*
 * Feeds the receipt generator thousands of random element lists and accepts two outcomes: a
 * complete byte stream or the generator's own error. The fuzzer draws a line width and a list from
 * one seeded random sequence, mixing well-formed values with wrong kinds, and the test renders
 * them and tallies the outcomes. Since the draws share one sequence, adding, removing or
 * reordering one changes what the later draws of that seed yield.
 */
#include "thermal_printing/receipt/escpos_receipt_generator.h"

#include <QRandomGenerator>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace thermal_printing;
using Json = nlohmann::ordered_json;

namespace {

// Builds hostile print-element lists: every key the generator reads, holding values of every
// kind, texts full of bars, blanks, currency words and characters outside Latin-1.
class ElementFuzzer
{
public:
    explicit ElementFuzzer(quint32 seed)
        : m_random(seed)
    { }

    PrintElementList list()
    {
        PrintElementList out;
        const int count = int(m_random.bounded(12));
        for (int i = 0; i < count; ++i)
            out.push_back(element());
        return out;
    }

    // The widths include zero, a negative one and one far too large; a third of the draws leave
    // the width to the paper size.
    std::optional<int> charsPerLine()
    {
        static const int choices[] = {-7, 0, 1, 2, 3, 16, 32, 42, 48, 64, 100000};
        if (m_random.bounded(3) == 0)
            return std::nullopt;
        return choices[m_random.bounded(int(std::size(choices)))];
    }

private:
    int pick(int n) { return int(m_random.bounded(n)); }

    // Joins 0 to 13 pieces, so the text may be empty, hold several bars or put a currency word
    // right against digits, as in "Rs.0.00".
    std::string text()
    {
        static const char *pieces[]
            = {"Total", "|", "  ", " ", "₹", "Rs.", "INR", "€", "😀", "東", "é", "´", "»", "\n", "-",
                "0.00", "Paneer", "Supercalifragilistic", "…", "—", "\t", "\xc2\xa0"};
        std::string out;
        const int count = pick(14);
        for (int i = 0; i < count; ++i)
            out += pieces[pick(int(std::size(pieces)))];
        return out;
    }

    Json scalar()
    {
        // Draws 0 to 5 give one other kind each and 6 to 8 give text, so a third of the values are
        // text.
        switch (pick(9)) {
        case 0:
            return nullptr;
        case 1:
            return m_random.bounded(2) == 1;
        case 2:
            return int(m_random.bounded(-20, 20));
        case 3:
            return m_random.bounded(100.0) - 50.0;
        case 4:
            return Json::array();
        case 5:
            return Json::object();
        default:
            return text();
        }
    }

    Json styleValue(const std::string &key)
    {
        // A third of the values ignore the key; the rest have a kind that suits it, though with
        // odd values such as "CENTER", "size5" or -1.
        if (pick(3) == 0)
            return scalar();
        if (key == "align") {
            static const char *aligns[]
                = {"left", "center", "right", "split", "CENTER", "Left", ""};
            return aligns[pick(int(std::size(aligns)))];
        }
        if (key == "size") {
            static const Json sizes[] = {1, 2, 3, 8, 9, 0, -1, "large", "xlarge", "size5", 2.0};
            return sizes[pick(int(std::size(sizes)))];
        }
        return m_random.bounded(2) == 1;
    }

    Json styles()
    {
        // One draw in eight replaces the whole map, so the handling of the map itself is reached
        // too.
        if (pick(8) == 0)
            return scalar();
        Json out = Json::object();
        for (const char *key : {"align", "size", "bold", "reverse", "underline"}) {
            if (pick(2) == 0)
                out[key] = styleValue(key);
        }
        return out;
    }

    // A scalar can take the place of the list, an entry, an item_group or a line, at one draw in
    // eight or ten, so errors turn up at different depths.
    Json items()
    {
        if (pick(8) == 0)
            return scalar();
        Json entries = Json::array();
        const int count = pick(5);
        for (int i = 0; i < count; ++i) {
            if (pick(10) == 0) {
                entries.push_back(scalar());
                continue;
            }
            Json group = Json::array();
            const int lines = pick(4);
            for (int j = 0; j < lines; ++j) {
                if (pick(10) == 0)
                    group.push_back(scalar());
                else
                    group.push_back(
                        {{"text", pick(4) ? Json(text()) : scalar()}, {"styles", styles()}});
            }
            entries.push_back({{"item_group", pick(8) ? group : scalar()}});
        }
        return entries;
    }

    PrintElement element()
    {
        PrintElement element;
        Json &f = element.fields;
        switch (pick(7)) {
        case 0:
        case 1:
            f["text"] = pick(5) ? Json(text()) : scalar();
            if (pick(4))
                f["styles"] = styles();
            break;
        case 2:
            f["line_type"] = scalar();
            if (pick(2))
                f["line_ch"] = pick(3) ? Json(text()) : scalar();
            break;
        case 3:
            f["items"] = items();
            break;
        case 4:
            // A picture goes into the element's image member; the JSON field gets a scalar
            // instead, which may be null or of a wrong kind.
            if (pick(2))
                element.qrCodeImage = picture();
            else
                f["qr_code_image"] = scalar();
            break;
        case 5:
            if (pick(2))
                element.logoImage = picture();
            else
                f["logo_image"] = scalar();
            break;
        default:
            f["line"] = text();
            f["condition"] = scalar();
        }
        return element;
    }

    QImage picture()
    {
        if (pick(5) == 0)
            return QImage();
        QImage image(
            1 + pick(60), 1 + pick(60), pick(2) ? QImage::Format_ARGB32 : QImage::Format_Mono);
        // For Format_Mono setPixel takes a colour index, so 0 and 1 are the valid values; for
        // ARGB32 it takes a whole pixel, random alpha included.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y,
                    image.format() == QImage::Format_Mono ? uint(pick(2)) : m_random.generate());
        return image;
    }

    QRandomGenerator m_random;
};

} // namespace

class TestEscPosFuzz : public QObject
{
    Q_OBJECT

private slots:
    void producesBytesOrTheGeneratorsError();
};

void TestEscPosFuzz::producesBytesOrTheGeneratorsError()
{
    int rendered = 0;
    int refused = 0;
    for (quint32 seed = 1; seed <= 4000; ++seed) {
        ElementFuzzer fuzzer(seed);
        // The width is drawn before the list; swapping the two lines would change the case behind
        // each seed.
        const auto chars = fuzzer.charsPerLine();
        const PrintElementList list = fuzzer.list();
        try {
            const QByteArray bytes = ReceiptGenerator::receiptBytes(list, chars, PaperSize::mm58);
            // A stream cut short would lack the closing line feed and cut command. The seed in the
            // message is enough to replay the case.
            QVERIFY2(bytes.startsWith("\x1b@") && bytes.endsWith("\n\x1dV0"),
                qPrintable(QStringLiteral("seed %1").arg(seed)));
            ++rendered;
        } catch (const ReceiptGenerationError &) {
            ++refused;
        } catch (const std::exception &error) {
            // Any other standard exception means that an error got out without being turned into
            // the generator's own type.
            QFAIL(qPrintable(QStringLiteral("seed %1: unexpected %2").arg(seed).arg(error.what())));
        }
    }
    // Both outcomes must be exercised for the run to mean anything.
    QVERIFY(rendered > 500);
    QVERIFY(refused > 500);
}

// QImage works without a GUI application, so the core one is enough.
QTEST_GUILESS_MAIN(TestEscPosFuzz)
#include "tst_escpos_fuzz.moc"
