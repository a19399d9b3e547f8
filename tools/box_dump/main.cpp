// box-dump: prints one box of the local store as JSON, so that its stored rows can be read
// whatever their stored form.
//
//   box-dump <folder> <box name> [--key-stdin]
//
// The output is one JSON map: the box's name, its stored form, its menu generation and its
// rows in key order, each {"key": integer or text, "value": the stored value}. An encrypted
// box needs its key, given as Base64 text on standard input with --key-stdin (never on the
// command line, where other users could read it). The box is opened as the kiosk opens it:
// a box in the older form is rewritten in the current one, and a box the kiosk holds open
// cannot be printed until it closes.

#include "platform/boxstore/box.h"
#include "platform/boxstore/box_cipher.h"
#include "platform/boxstore/box_errors.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <iostream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3 || args.size() > 4 || (args.size() == 4 && args[3] != "--key-stdin")) {
        std::cerr << "usage: box-dump <folder> <box name> [--key-stdin]\n";
        return 2;
    }
    try {
        std::shared_ptr<const platform::BoxCipher> cipher;
        if (args.size() == 4) {
            QTextStream in(stdin);
            const QByteArray key = QByteArray::fromBase64(in.readLine().trimmed().toLatin1());
            cipher = std::make_shared<const platform::BoxCipher>(key);
        }
        if (!QFile::exists(platform::Box::filePath(args[1], args[2]))) {
            std::cerr << "box-dump: no box \"" << args[2].toStdString() << "\" in "
                      << args[1].toStdString() << "\n";
            return 1;
        }
        auto box = platform::Box::open(args[1], args[2], platform::BoxValueType::any, cipher);
        platform::Box::Json out = platform::Box::Json::object();
        out["box"] = args[2].toStdString();
        out["encoding"] = box->meta("encoding").value_or(QByteArray()).toStdString();
        out["generation"] = box->generation();
        platform::Box::Json rows = platform::Box::Json::array();
        box->forEach([&](const platform::BoxKey &key, platform::Box::Json &&value) {
            platform::Box::Json row = platform::Box::Json::object();
            if (const auto *number = std::get_if<qint64>(&key))
                row["key"] = *number;
            else
                row["key"] = std::get<QString>(key).toStdString();
            row["value"] = std::move(value);
            rows.push_back(std::move(row));
        });
        out["rows"] = std::move(rows);
        std::cout << out.dump(2, ' ', false, platform::Box::Json::error_handler_t::replace) << "\n";
    } catch (const std::exception &error) {
        std::cerr << "box-dump: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
