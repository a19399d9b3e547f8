/*
 * Holds JSON values in shared, reference-counted nodes that can keep JSON text or CBOR and decode
 * it on first use. LazyJson and OptionalLazyJson each wrap a LazyRef, which counts references to a
 * LazyNode; decoded() reads the kept bytes and passes the result through shapedAs.
 * LazyRef::value() stores that result in the node for all its holders, while decodedCopy() leaves
 * the node as it was. A missing node means null in a LazyJson but no value in an OptionalLazyJson,
 * so conversions between the two swap it for the shared null node.
 */
#include "core_package/json/lazy_json.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>

namespace core::json {

namespace detail {

// The text, shape and CBOR mark are set before a node is shared and stay unchanged, so threads
// read them without a lock. Later changes touch the count, the decoding state and the value.
struct LazyNode
{
    // Static nodes (the empty list, map and null) are never counted or freed.
    explicit LazyNode(bool counted)
        : counted(counted)
    { }

    // Starts at one for the LazyRef that takes over the raw pointer, as that constructor does not
    // count again.
    std::atomic<int> references {1};
    const bool counted;
    LazyShape shape = LazyShape::AsWritten;
    // Whether `text` holds CBOR rather than JSON text.
    bool cbor = false;
    // Set with release order after the value is written, so a thread that reads true with acquire
    // order sees the whole value.
    std::atomic<bool> decoded {false};
    std::once_flag once;
    QByteArray text; // empty when the value was given decoded
    Json value;
};

namespace {

LazyNode *staticNode(Json value)
{
    auto *node = new LazyNode(false); // lives as long as the process
    node->value = std::move(value);
    node->decoded.store(true, std::memory_order_relaxed);
    return node;
}

LazyNode *nullNode()
{
    static LazyNode *const node = staticNode(Json());
    return node;
}

LazyNode *emptyListNode()
{
    static LazyNode *const node = staticNode(Json::array());
    return node;
}

LazyNode *emptyMapNode()
{
    static LazyNode *const node = staticNode(Json::object());
    return node;
}

// A node for a decoded value; the empty list, map and null share the static ones.
LazyNode *decodedNode(Json &&value)
{
    if (value.is_null())
        return nullNode();
    if (value.empty() && value.is_array())
        return emptyListNode();
    if (value.empty() && value.is_object())
        return emptyMapNode();
    auto *node = new LazyNode(true);
    node->value = std::move(value);
    node->decoded.store(true, std::memory_order_relaxed);
    return node;
}

// The value under "data" of a stored map, when there is one (not null).
Json *dataIn(Json &map)
{
    if (!map.is_object())
        return nullptr;
    const auto found = map.find("data");
    return found == map.end() || found->is_null() ? nullptr : &*found;
}

} // namespace
} // namespace detail

// In the default group, [1] becomes {"default":[1]}. As a data list, {"data":[1,2]} gives [1,2],
// and a missing, null or non-list "data" gives []. As data groups, {"data":{"a":[1],"b":2}} gives
// {"a":[1]}: entries that are not lists are dropped.
Json shapedAs(Json value, LazyShape shape)
{
    switch (shape) {
    case LazyShape::AsWritten:
        break;
    case LazyShape::InDefaultGroup:
        return Json::object({{"default", std::move(value)}});
    case LazyShape::DataList: {
        Json *data = detail::dataIn(value);
        return data && data->is_array() ? std::move(*data) : Json::array();
    }
    case LazyShape::DataGroups: {
        Json groups = Json::object();
        Json *data = detail::dataIn(value);
        if (!data || !data->is_object())
            return groups;
        for (auto &[group, entries] : data->items()) {
            if (entries.is_array())
                groups[group] = std::move(entries);
        }
        return groups;
    }
    }
    return value;
}

namespace detail {
namespace {

// The node's kept text or CBOR, decoded and put in the node's shape.
Json decoded(const LazyNode &node)
{
    if (!node.cbor)
        return shapedAs(parse(node.text), node.shape);
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(node.text.constData());
    // The first flag demands that the input ends with the value; the second makes a fault come
    // back as a discarded value instead of an exception.
    Json value = Json::from_cbor(bytes, bytes + node.text.size(), true, false);
    // Checked when it was kept; a value that still cannot be read is none.
    if (value.is_discarded())
        value = Json();
    return shapedAs(std::move(value), node.shape);
}

void retain(LazyNode *node)
{
    // Relaxed order is enough: the caller copies from a reference that already keeps the node
    // alive.
    if (node && node->counted)
        node->references.fetch_add(1, std::memory_order_relaxed);
}

void release(LazyNode *node)
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last holder. The
    // acquire-release order makes the other threads' use of the node complete before it is
    // deleted.
    if (node && node->counted && node->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete node;
}

} // namespace

LazyRef::LazyRef(LazyNode *node) noexcept
    : m_node(node)
{ }

LazyRef::LazyRef(const LazyRef &other) noexcept
    : m_node(other.m_node)
{
    retain(m_node);
}

LazyRef::LazyRef(LazyRef &&other) noexcept
    : m_node(other.m_node)
{
    other.m_node = nullptr;
}

LazyRef &LazyRef::operator=(const LazyRef &other) noexcept
{
    // Comparing nodes covers self-assignment, and also two references that already share a node,
    // whose count is then right as it stands.
    if (m_node != other.m_node) {
        retain(other.m_node);
        release(m_node);
        m_node = other.m_node;
    }
    return *this;
}

LazyRef &LazyRef::operator=(LazyRef &&other) noexcept
{
    // Two separate references may share one node; releasing here then drops one of at least two
    // counts, and the node lives on through the other.
    if (this != &other) {
        release(m_node);
        m_node = other.m_node;
        other.m_node = nullptr;
    }
    return *this;
}

LazyRef::~LazyRef()
{
    release(m_node);
}

// Needs a node, which callers check first. The returned reference stays valid only while some
// holder keeps the node.
const Json &LazyRef::value() const
{
    LazyNode *node = m_node;
    if (node->decoded.load(std::memory_order_acquire))
        return node->value;
    // Threads that arrive together wait for one decoding. If it throws, as parse does on malformed
    // text, the once flag stays unset and the next call tries again.
    std::call_once(node->once, [node] {
        node->value = decoded(*node);
        node->decoded.store(true, std::memory_order_release);
    });
    return node->value;
}

// Each call on an undecoded node decodes afresh, which costs time but spares the node from holding
// the whole tree.
Json LazyRef::decodedCopy() const
{
    const LazyNode *node = m_node;
    if (node->decoded.load(std::memory_order_acquire))
        return node->value;
    return decoded(*node);
}

bool LazyRef::isDecoded() const
{
    return !m_node || !m_node->counted || m_node->text.isEmpty()
        || m_node->decoded.load(std::memory_order_acquire);
}

QByteArray LazyRef::text() const
{
    if (!m_node)
        return QByteArrayLiteral("null");
    // Going through value() leaves the decoded tree in the node, so later reads are quick but the
    // node grows.
    if (m_node->cbor)
        return dumpUtf8(value());
    if (!m_node->text.isEmpty())
        return m_node->text;
    return dumpUtf8(m_node->value);
}

std::optional<QByteArray> LazyRef::keptCbor() const
{
    if (!m_node || !m_node->cbor)
        return std::nullopt;
    // These are the bytes as given, without the node's shape applied, and they remain available
    // after decoding.
    return m_node->text;
}

} // namespace detail

// ---- LazyJson ------------------------------------------------------------------------------

LazyJson::LazyJson(const Json &value)
    : LazyJson(Json(value))
{ }

LazyJson::LazyJson(Json &&value)
    : m_ref(value.is_null() ? nullptr : detail::decodedNode(std::move(value)))
{ }

LazyJson LazyJson::emptyList()
{
    return LazyJson(detail::LazyRef(detail::emptyListNode()));
}

LazyJson LazyJson::emptyMap()
{
    return LazyJson(detail::LazyRef(detail::emptyMapNode()));
}

LazyJson LazyJson::fromText(QByteArray text, LazyShape shape)
{
    // Only the as-written shape can use the shared empty list: in the default group "[]" stands
    // for {"default":[]}, which is not empty.
    if (shape == LazyShape::AsWritten && text == "[]")
        return emptyList();
    if (text == "{}")
        return emptyMap(); // also in the default group: a map stays as it is
    auto *node = new detail::LazyNode(true);
    node->shape = shape;
    node->text = std::move(text);
    return LazyJson(detail::LazyRef(node));
}

// Nothing is decoded here; the bytes are first read when the value is asked for.
LazyJson LazyJson::fromCbor(QByteArray cbor, LazyShape shape)
{
    auto *node = new detail::LazyNode(true);
    node->shape = shape;
    node->cbor = true;
    node->text = std::move(cbor);
    return LazyJson(detail::LazyRef(node));
}

const Json &LazyJson::get() const
{
    static const Json null;
    return m_ref.node() ? m_ref.value() : null;
}

Json LazyJson::decodedCopy() const
{
    return m_ref.node() ? m_ref.decodedCopy() : Json();
}

bool LazyJson::isDecoded() const
{
    return m_ref.isDecoded();
}

QByteArray LazyJson::text() const
{
    return m_ref.text();
}

void LazyJson::appendCbor(std::string &out, bool &empty) const
{
    const detail::LazyNode *node = m_ref.node();
    // Undecoded JSON text can be rewritten as CBOR directly, without building a Json tree in
    // between.
    if (node && !m_ref.isDecoded() && !node->cbor) {
        const std::string_view text(node->text.constData(), std::size_t(node->text.size()));
        switch (node->shape) {
        case LazyShape::AsWritten:
            if (appendJsonTextAsCbor(text, out, &empty))
                return;
            break;
        case LazyShape::InDefaultGroup: {
            // {"default": list}
            const std::size_t before = out.size();
            // Major type 5 is CBOR's map, here with one pair, so exactly one key and one value
            // must follow.
            appendCborHead(out, 5, 1);
            appendCborText(out, "default");
            bool listEmpty = false;
            if (appendJsonTextAsCbor(text, out, &listEmpty)) {
                // The map holds its "default" key even when the list under it is empty, so
                // listEmpty is not passed on.
                empty = false;
                return;
            }
            // Removes the map head and key already written; otherwise the full write below would
            // follow half a map.
            out.resize(before);
            break;
        }
        case LazyShape::DataList:
        case LazyShape::DataGroups:
            break;
        }
    }
    // Decoded already, kept as CBOR or in a shape made by rewriting: the value as it reads (a
    // decoding made here is not kept).
    const auto write = [&](const Json &value) {
        // Null, [] and {} count as empty, while 0, false and "" do not.
        empty = value.is_null() || (value.is_structured() && value.empty());
        Json::to_cbor(value, out);
    };
    if (isDecoded())
        write(get());
    else
        write(decodedCopy());
}

std::optional<QByteArray> LazyJson::keptCbor() const
{
    return m_ref.node() ? m_ref.keptCbor() : std::nullopt;
}

// ---- OptionalLazyJson ----------------------------------------------------------------------

OptionalLazyJson::OptionalLazyJson(const Json &value)
    : OptionalLazyJson(Json(value))
{ }

// Unlike LazyJson, a null here gets the shared null node, because having no node means having no
// value.
OptionalLazyJson::OptionalLazyJson(Json &&value)
    : m_ref(detail::decodedNode(std::move(value)))
{ }

OptionalLazyJson::OptionalLazyJson(const std::optional<Json> &value)
{
    if (value)
        m_ref = detail::LazyRef(detail::decodedNode(Json(*value)));
}

OptionalLazyJson::OptionalLazyJson(std::optional<Json> &&value)
{
    if (value)
        m_ref = detail::LazyRef(detail::decodedNode(std::move(*value)));
}

// A LazyJson without a node is a null that is present, so it takes the null node rather than
// becoming an absent value.
OptionalLazyJson::OptionalLazyJson(LazyJson value) noexcept
    : m_ref(value.m_ref.node() ? std::move(value.m_ref) : detail::LazyRef(detail::nullNode()))
{ }

const Json &OptionalLazyJson::value() const
{
    if (!has_value())
        throw std::bad_optional_access();
    return m_ref.value();
}

std::optional<Json> OptionalLazyJson::toOptional() const
{
    if (!has_value())
        return std::nullopt;
    return m_ref.value();
}

std::optional<Json> OptionalLazyJson::decodedCopy() const
{
    if (!has_value())
        return std::nullopt;
    return m_ref.decodedCopy();
}

std::optional<QByteArray> OptionalLazyJson::keptCbor() const
{
    return m_ref.keptCbor();
}

std::optional<LazyJson> OptionalLazyJson::lazy() const
{
    if (!has_value())
        return std::nullopt;
    // The reverse of the constructor from LazyJson: the shared null node goes back to LazyJson's
    // own form of null.
    if (m_ref.node() == detail::nullNode())
        return LazyJson();
    // The copied reference shares the node, so a decoding kept through either object serves both.
    return LazyJson(m_ref);
}

} // namespace core::json
