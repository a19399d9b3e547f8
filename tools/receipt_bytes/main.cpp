// receipt-bytes: writes the ESC/POS bytes of a receipt to a file, so golden files can be made
// and anyone can check a receipt by hand.

#include "escpos_listing.h"
#include "receipt_case.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace {

// Writes through QSaveFile, which fills a temporary file and replaces the target on commit. When a
// step fails, the exception leaves before a successful commit and a file already at that path
// keeps its old content.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw receipt_bytes::CaseError("cannot write " + path.toStdString());
}

} // namespace

// Builds one JSON case from the case file and the options, so both routes pass through the same
// checks in ReceiptCase::fromJson. Errors raised while building, rendering or writing end up in
// the handler at the bottom, which prints them and returns 1.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("receipt-bytes"));

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral(
        "Writes the ESC/POS bytes of a receipt: a case file, a print-element list, a "
        "built-in template or a template file filled from a data map, or the test page."));
    cli.addHelpOption();
    const QCommandLineOption caseOption(
        u"case"_qs, u"Case file (JSON) holding every input."_qs, u"file"_qs);
    const QCommandLineOption elementsOption(
        u"elements"_qs, u"Print-element list (JSON)."_qs, u"file"_qs);
    const QCommandLineOption templateOption(u"template"_qs,
        u"Built-in template: receipt, kitchen_ticket or configured."_qs, u"name"_qs);
    const QCommandLineOption templateFileOption(
        u"template-file"_qs, u"Template (JSON list)."_qs, u"file"_qs);
    const QCommandLineOption dataOption(u"data"_qs, u"Data map (JSON)."_qs, u"file"_qs);
    const QCommandLineOption configOption(
        u"config"_qs, u"Receipt template configuration (JSON)."_qs, u"file"_qs);
    const QCommandLineOption paperOption(
        u"paper"_qs, u"Paper size: 58 or 80 (default 80)."_qs, u"mm"_qs);
    const QCommandLineOption charsOption(u"chars"_qs, u"Characters per line."_qs, u"n"_qs);
    const QCommandLineOption logoOption(
        u"logo"_qs, u"PNG the logo cache holds for the data's logo_url."_qs, u"file"_qs);
    const QCommandLineOption testPageOption(u"test-page"_qs, u"Print the test page."_qs);
    const QCommandLineOption nowOption(
        u"now"_qs, u"Clock for the test page (ISO date and time)."_qs, u"time"_qs);
    const QCommandLineOption outOption(
        QStringList {u"o"_qs, u"out"_qs}, u"Output file for the bytes."_qs, u"file"_qs);
    const QCommandLineOption listingOption(
        u"listing"_qs, u"Also write a readable listing."_qs, u"file"_qs);
    cli.addOptions({caseOption, elementsOption, templateOption, templateFileOption, dataOption,
        configOption, paperOption, charsOption, logoOption, testPageOption, nowOption, outOption,
        listingOption});
    // Prints the help or an option error and ends the process itself, so the code below sees a
    // command line that parsed.
    cli.process(app);

    try {
        using receipt_bytes::Json;
        Json json = Json::object();
        // Without a case file, relative names are read from the current folder. With one, they are
        // read from the folder the case file is in.
        QDir base = QDir::current();
        if (cli.isSet(caseOption)) {
            const QString path = cli.value(caseOption);
            json = receipt_bytes::readJsonFile(path);
            base = QFileInfo(path).absoluteDir();
        }
        // Command-line options take precedence over the case file; their files are read
        // relative to the current folder.
        const auto fileOption = [&](const QCommandLineOption &option, const char *key) {
            if (cli.isSet(option)) {
                // The inline key has to go, because fromJson prefers it to the "_file" key and the
                // option would otherwise be ignored.
                json.erase(key);
                // The path is made absolute here, since fromJson resolves names against the case
                // file's folder and leaves absolute ones as they are. Run in /work, --data d.json
                // becomes "data_file": "/work/d.json".
                json[std::string(key) + "_file"]
                    = QDir::current().absoluteFilePath(cli.value(option)).toStdString();
            }
        };
        fileOption(elementsOption, "elements");
        fileOption(dataOption, "data");
        fileOption(configOption, "config");
        if (cli.isSet(templateFileOption)) {
            json.erase("template");
            json["template_file"]
                = QDir::current().absoluteFilePath(cli.value(templateFileOption)).toStdString();
        }
        // Handled after --template-file, so the built-in name wins when both options are given.
        if (cli.isSet(templateOption)) {
            json.erase("template_file");
            json["template"] = cli.value(templateOption).toStdString();
        }
        // Stays text here; fromJson takes the paper size as text or as a number.
        if (cli.isSet(paperOption))
            json["paper"] = cli.value(paperOption).toStdString();
        if (cli.isSet(charsOption)) {
            bool ok = false;
            // The whole value must be a number: "48" passes and "48x" is refused.
            const int chars = cli.value(charsOption).toInt(&ok);
            if (!ok)
                throw receipt_bytes::CaseError("--chars needs a whole number");
            json["chars_per_line"] = chars;
        }
        if (cli.isSet(logoOption))
            json["logo"] = QDir::current().absoluteFilePath(cli.value(logoOption)).toStdString();
        if (cli.isSet(testPageOption))
            json["test_page"] = true;
        // The date is checked later, in fromJson, together with one that comes from a case file.
        if (cli.isSet(nowOption))
            json["now"] = cli.value(nowOption).toStdString();
        // Checked before rendering, so a missing output name costs no work.
        if (!cli.isSet(outOption))
            throw receipt_bytes::CaseError("--out is required");

        const auto receiptCase = receipt_bytes::ReceiptCase::fromJson(json, base);
        // The bytes are complete before the output file is opened, so a case that fails to render
        // leaves existing files alone.
        const QByteArray bytes = receipt_bytes::renderCaseNow(receiptCase);
        writeFile(cli.value(outOption), bytes);
        // Written second: if the listing fails, the bytes file is already in place although the
        // exit code is 1.
        if (cli.isSet(listingOption))
            writeFile(cli.value(listingOption), receipt_bytes::escposListing(bytes).toUtf8());
        // The cast matches %lld, because the width of qsizetype depends on the platform.
        std::fprintf(stderr, "%lld bytes written\n", static_cast<long long>(bytes.size()));
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "receipt-bytes: %s\n", error.what());
        return 1;
    }
}
