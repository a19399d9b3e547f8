// Placeholder filling and the value resolvers of ReceiptTemplateParser.
#include "thermal_printing/receipt/receipt_template_parser.h"
#include "thermal_printing/receipt/receipt_values.h"

#include <array>
#include <functional>

namespace thermal_printing {

using namespace receipt_values;
using Json = ReceiptTemplateParser::Json;

namespace {

// Every placeholder the templates may use, in the order they are replaced.
constexpr std::array<const char *, 57> kPlaceholderKeys = {
    "tenant_name",
    "branch_name",
    "tenant_name_with_branch",
    "branch_name_or_tenant",
    "branch_address",
    "branch_phone",
    "food_license",
    "tax_registration",
    "fssai",
    "gstin",
    "order_number",
    "token_number",
    "kot_number",
    "order_source",
    "order_type",
    "order_time",
    "customer_name",
    "customer_phone",
    "delivery_address",
    "delivery_notes",
    "collection_code",
    "cashier_name",
    "subtotal",
    "tax_name",
    "tax_group_name",
    "tax",
    "delivery_fee",
    "service_charge_label",
    "service_charge",
    "packaging_charge_label",
    "packaging_charge",
    "discount_label",
    "discount",
    "applied_offers",
    "total",
    "rounded_total",
    "round_off",
    "payment_status",
    "payment_method",
    "payment_status_only",
    "order_note",
    "cooking_instruction",
    "table_name",
    "waiter_name",
    "kitchen_name",
    "print_copy_number",
    "aggregator_name",
    "pre_order_label",
    "scheduled_at_formatted",
    "advance_amount_formatted",
    "balance_due_formatted",
    "balance_paid_formatted",
    "preorder_notes",
    "loyalty_points_earned",
    "loyalty_points_used",
    "loyalty_discount",
    "kot_label",
};

// Works out the text for one key. Keys with a rule of their own are handled first, and the rest
// fall through to a plain lookup of the same name in the data. The licenses argument is the
// caller's store, so several licence placeholders in one text walk the list a single time.
QString placeholderValue(const std::string &key, const Json &data,
    std::optional<ReceiptTemplateParser::Licenses> &licenses)
{
    // Calls extractLicenses when the first licence key turns up; a text without such a key never
    // pays for the search.
    const auto licenseTexts = [&]() -> const ReceiptTemplateParser::Licenses & {
        if (!licenses)
            licenses = ReceiptTemplateParser::extractLicenses(data);
        return *licenses;
    };
    if (key == "tenant_name_with_branch") {
        const QString tenant = textAt(data, "tenant_name");
        const QString branch = textAt(data, "branch_name");
        // Tenant "Cafe" with branch "North" gives "Cafe, North"; without a branch the comma goes
        // too.
        return branch.isEmpty() ? tenant : tenant + QStringLiteral(", ") + branch;
    }
    if (key == "branch_name_or_tenant") {
        const QString branch = textAt(data, "branch_name");
        return branch.isEmpty() ? textAt(data, "tenant_name") : branch;
    }
    if (key == "food_license" || key == "fssai")
        return licenseTexts().foodLicense.value_or(QString());
    if (key == "tax_registration" || key == "gstin")
        return licenseTexts().taxRegistration.value_or(QString());
    if (key == "order_type")
        return ReceiptTemplateParser::resolveOrderType(find(data, "order_type"));
    // The name decides for both keys: a phone number with no customer name, or beside a walk-in
    // name, is filled as empty text.
    if (key == "customer_name" || key == "customer_phone")
        return ReceiptTemplateParser::isWalkInCustomer(data) ? QString() : textAt(data, key);
    if (key == "cashier_name") {
        const QString cashier = textAt(data, "cashier_name");
        // This fallback shows only where the line has no condition on {cashier_name}: prepareText
        // tests the data itself and drops such a line when the name is absent.
        return cashier.isEmpty() ? QStringLiteral("Unknown Cashier") : cashier;
    }
    if (key == "payment_status")
        return ReceiptTemplateParser::resolvePaymentStatus(find(data, "payment_status"));
    if (key == "payment_method") {
        const Json *pos = find(data, "pos_payment_method");
        // The point-of-sale method wins when both keys are present.
        return ReceiptTemplateParser::resolvePaymentMethod(
            pos ? pos : find(data, "payment_method"));
    }
    return textAt(data, key);
}

// One rule of a resolver table. The test decides which fields count: number for integer, word for
// the others, and unless for containsNot alone.
struct ResolverRow
{
    enum class Test { contains, equals, integer, containsNot } test;
    QString word;
    qint64 number = 0;
    QString result;
    QString unless = {}; // containsNot: the word must be there and this one must not
};

// Returns the result of the first row that matches, so a narrow rule must stand before a wider one
// that also covers it. Matching uses a trimmed, lower-case copy; when no row matches, the value's
// own text comes back unchanged, so an unlisted word such as "Drive-Thru" prints as it was sent.
QString resolve(const Json *value, const std::vector<ResolverRow> &rows)
{
    if (!value)
        return {};
    const QString own = textOf(*value);
    const QString text = own.toLower().trimmed();
    for (const ResolverRow &row : rows) {
        bool match = false;
        switch (row.test) {
        case ResolverRow::Test::contains:
            match = text.contains(row.word);
            break;
        case ResolverRow::Test::containsNot:
            match = text.contains(row.word) && !text.contains(row.unless);
            break;
        case ResolverRow::Test::equals:
            match = text == row.word;
            break;
        case ResolverRow::Test::integer:
            // Text that is no integer gives an empty optional, which equals no number, so words
            // fall past these rows.
            match = readInteger(text) == row.number;
            break;
        }
        if (match)
            return row.result;
    }
    return own;
}

// Words in the tables must be lower case, because resolve compares them with lowered text; a
// capital letter here would never match.
ResolverRow contains(const char *word, const char *result)
{
    return {ResolverRow::Test::contains, QString::fromLatin1(word), 0, QString::fromLatin1(result)};
}
ResolverRow equals(const char *word, const char *result)
{
    return {ResolverRow::Test::equals, QString::fromLatin1(word), 0, QString::fromLatin1(result)};
}
ResolverRow integer(qint64 number, const char *result)
{
    return {ResolverRow::Test::integer, {}, number, QString::fromLatin1(result)};
}

} // namespace

// Replaces the known placeholders one key at a time. Braces around a name that is not in
// kPlaceholderKeys stay in the text as written.
QString ReceiptTemplateParser::replacePlaceholders(const QString &text, const Json &data)
{
    if (!text.contains(QLatin1Char('{')))
        return text;
    QString filled = text;
    // Lives for this one call, so one receipt's licence numbers cannot reach another.
    std::optional<Licenses> licenses;
    for (const char *key : kPlaceholderKeys) {
        const QString placeholder = QLatin1Char('{') + QLatin1String(key) + QLatin1Char('}');
        // Tested first so that a value, and the licence search behind it, is worked out only for
        // placeholders that occur.
        if (!filled.contains(placeholder))
            continue;
        filled.replace(placeholder, placeholderValue(key, data, licenses));
    }
    return filled;
}

// An absent name counts as walk-in. The whole text must equal one of the forms below: " Walk-In "
// matches after trimming and lowering, "Walkin Smith" does not.
bool ReceiptTemplateParser::isWalkInCustomer(const Json &data)
{
    const Json *name = find(data, "customer_name");
    if (!name)
        return true;
    const QString text = textOf(*name).trimmed().toLower();
    return text.isEmpty() || text == QLatin1String("walk-in") || text == QLatin1String("walkin")
        || text == QLatin1String("walk in");
}

// The "licenses" list is read first, and the flat keys fill only what it left unset. If several
// entries fit one kind, the last one with a number wins.
ReceiptTemplateParser::Licenses ReceiptTemplateParser::extractLicenses(const Json &data)
{
    Licenses found;
    if (const Json *list = find(data, "licenses"); list && list->is_array()) {
        for (const Json &entry : *list) {
            if (!entry.is_object())
                continue;
            const QString type = textAt(entry, "type").toLower();
            const Json *number = find(entry, "number");
            if (!number)
                number = find(entry, "license_number");
            const QString numberText = number ? textOf(*number) : QString();
            // Storing an empty number would overwrite one found earlier and also block the flat
            // key further down.
            if (numberText.isEmpty())
                continue;
            // Food is tested first, so a type holding both "food" and "tax" counts as the food
            // licence.
            if (type.contains(QLatin1String("fssai")) || type.contains(QLatin1String("food")))
                found.foodLicense = numberText;
            else if (type.contains(QLatin1String("gst")) || type.contains(QLatin1String("tax")))
                found.taxRegistration = numberText;
        }
    }
    // The contains test must come before the [] access, since [] on a const JSON object requires
    // the key to exist.
    if (!found.foodLicense && data.is_object() && data.contains("food_license"))
        found.foodLicense = textOf(data["food_license"]);
    if (!found.taxRegistration && data.is_object() && data.contains("tax_registration"))
        found.taxRegistration = textOf(data["tax_registration"]);
    return found;
}

// "deliver" is a stem, so "Home Delivery" and "delivered" both match. "pos" is compared as a whole
// word, because a search inside the text would also catch "deposit".
QString ReceiptTemplateParser::resolveOrderType(const Json *value)
{
    static const std::vector<ResolverRow> rows = {
        contains("deliver", "Delivery"),
        contains("take", "Takeaway"),
        contains("pickup", "Takeaway"),
        contains("dine", "Dine In"),
        contains("table", "Dine In"),
        equals("pos", "POS"),
        integer(5, "Delivery"),
        integer(10, "Takeaway"),
        integer(15, "POS"),
        integer(20, "Dine In"),
    };
    return resolve(value, rows);
}

// "unpaid" contains "paid", so the first row has to rule it out: "Unpaid" fails there and matches
// the second row, while "PAID" matches at once. The code 10 falls through the word rows and gives
// "Unpaid".
QString ReceiptTemplateParser::resolvePaymentStatus(const Json *value)
{
    static const std::vector<ResolverRow> rows = {
        {ResolverRow::Test::containsNot, QStringLiteral("paid"), 0, QStringLiteral("Paid"),
            QStringLiteral("unpaid")},
        contains("unpaid", "Unpaid"),
        contains("pending", "Pending"),
        integer(5, "Paid"),
        integer(10, "Unpaid"),
    };
    return resolve(value, rows);
}

// Row order matters: "Cash on Delivery" would come out as "Cash" if the plain "cash" row stood
// first. "Credit Card" gives "Card", "Net Banking" gives "UPI", and the code 5 gives "Cash on
// Delivery".
QString ReceiptTemplateParser::resolvePaymentMethod(const Json *value)
{
    static const std::vector<ResolverRow> rows = {
        contains("cash on delivery", "Cash on Delivery"),
        equals("cod", "Cash on Delivery"),
        contains("cash", "Cash"),
        contains("card", "Card"),
        equals("upi", "UPI"),
        equals("online", "UPI"),
        contains("banking", "UPI"),
        contains("upi", "UPI"),
        equals("other", "Other"),
        integer(1, "Cash"),
        integer(2, "Card"),
        integer(3, "UPI"),
        integer(4, "Other"),
        integer(5, "Cash on Delivery"),
    };
    return resolve(value, rows);
}

} // namespace thermal_printing
