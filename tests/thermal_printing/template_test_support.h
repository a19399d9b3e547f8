#pragma once

#include "support/task_wait.h"
#include "thermal_printing/receipt/print_elements.h"
#include "thermal_printing/receipt/receipt_template_parser.h"

#include <QFloat16> // complete, since JSON values are tried against every QCOMPARE overload
#include <QMetaType>
#include <QStringList>
#include <QTest>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <exception>

#include <exception>

Q_DECLARE_METATYPE(nlohmann::ordered_json)

// Readable failure messages for JSON values in QCOMPARE.
namespace nlohmann {
inline char *toString(const ordered_json &value)
{
    return qstrdup(value.dump().c_str());
}
} // namespace nlohmann

namespace template_tests {

using Json = nlohmann::ordered_json;
using thermal_printing::PrintElementList;
using thermal_printing::ReceiptTemplateParser;

// Parses outside a coroutine; the test's event loop runs while pictures are fetched.
inline PrintElementList parse(const Json &templateList, const Json &data,
    thermal_printing::ReceiptParserDurations durations = {},
    thermal_printing::LogoCacheManager *cache = nullptr)
{
    ReceiptTemplateParser parser(templateList, durations, cache);
    return kiosktest::waitFor(parser.parseTemplate(data));
}

// The JSON fields of the parsed elements, pictures left aside.
inline Json fields(const PrintElementList &elements)
{
    Json out = Json::array();
    for (const auto &element : elements)
        out.push_back(element.fields);
    return out;
}

// The "text" of every parsed element that has one.
inline QStringList texts(const PrintElementList &elements)
{
    QStringList out;
    for (const auto &element : elements) {
        if (element.fields.contains("text"))
            out << QString::fromStdString(element.fields["text"].get<std::string>());
    }
    return out;
}

// The lines of every item group, in order.
inline QStringList itemLines(const Json &groups)
{
    QStringList out;
    for (const Json &group : groups) {
        for (const Json &line : group["item_group"])
            out << QString::fromStdString(line["text"].get<std::string>());
    }
    return out;
}

} // namespace template_tests
