#pragma once

#include "core_package/json/json_value.h"

#include <QByteArray>

#include <optional>
#include <string>

namespace core::json {

namespace detail {
struct LazyNode;

// A counted reference to a node that holds one JSON value, as text until it is first read.
// Nodes never change once made (their decoded value is filled in once), so copies and records
// built from the same text share one node.
class LazyRef
{
public:
    LazyRef() noexcept = default;
    explicit LazyRef(LazyNode *node) noexcept;
    LazyRef(const LazyRef &other) noexcept;
    LazyRef(LazyRef &&other) noexcept;
    LazyRef &operator=(const LazyRef &other) noexcept;
    LazyRef &operator=(LazyRef &&other) noexcept;
    ~LazyRef();

    LazyNode *node() const { return m_node; }
    const Json &value() const; // decodes on first use; the node must exist
    // The value decoded, without keeping the decoding in the node: a copy of the kept value
    // when there is one, else a fresh decoding of the text. The node must exist.
    Json decodedCopy() const;
    bool isDecoded() const;
    QByteArray text() const;
    std::optional<QByteArray> keptCbor() const;

private:
    LazyNode *m_node = nullptr;
};
} // namespace detail

// How a kept text becomes the value a record holds.
enum class LazyShape : unsigned char {
    AsWritten,
    InDefaultGroup, // a list read as the map {"default": list}
    // From a stored map {"data": ...}: the list under "data", else an empty list.
    DataList,
    // From a stored map {"data": ...}: the entries under "data" whose values are lists, else
    // an empty map.
    DataGroups,
};

// `value` in the given shape, as a kept value of that shape reads.
Json shapedAs(Json value, LazyShape shape);

// A JSON value that a record keeps as its JSON text until someone reads it; the first read
// decodes it with parse() (so it gives exactly the value that decoding the whole reply would
// have given) and keeps the result. Reads never raise: the text is checked when it is kept.
//
// Reads like the value: `for (const Json &entry : product.addons)`, `product.addons.empty()`,
// and converts to `const Json &` wherever one is taken.
class LazyJson
{
public:
    LazyJson() noexcept = default; // JSON null
    LazyJson(const Json &value);
    LazyJson(Json &&value);

    static LazyJson emptyList();
    static LazyJson emptyMap();
    // `text` must hold exactly one valid JSON value (the reply readers check it before).
    static LazyJson fromText(QByteArray text, LazyShape shape = LazyShape::AsWritten);
    // The same from CBOR: `cbor` must hold exactly one CBOR item that decodes to JSON (its
    // texts as map keys, no tags; the local store's row reader checks it before).
    static LazyJson fromCbor(QByteArray cbor, LazyShape shape = LazyShape::AsWritten);

    const Json &get() const;
    // The value for a reader that takes it away (a stored row, say): decoded afresh from the
    // text unless it has been decoded already, and not kept, so records that are only
    // written out do not keep their decoded values.
    Json decodedCopy() const;
    operator const Json &() const { return get(); }
    const Json *operator->() const { return &get(); }
    const Json &operator*() const { return get(); }

    bool empty() const { return get().empty(); }
    std::size_t size() const { return get().size(); }
    bool is_array() const { return get().is_array(); }
    bool is_object() const { return get().is_object(); }
    auto begin() const { return get().begin(); }
    auto end() const { return get().end(); }
    auto items() const { return get().items(); }

    // Whether the value has been decoded (or was given decoded).
    bool isDecoded() const;
    // The JSON text as kept (before the shape is applied), else the compact text of the value.
    QByteArray text() const;
    // The CBOR kept as it was given (before the shape is applied), when the value came as
    // CBOR: so that it can be kept in another shape without being decoded.
    std::optional<QByteArray> keptCbor() const;
    // The CBOR of the value (in its shape), appended to `out`: written straight from the kept
    // JSON text while the value is undecoded, without decoding it; byte for byte what
    // Json::to_cbor writes for the value. `empty` receives whether the value is null, an empty
    // list or an empty map.
    void appendCbor(std::string &out, bool &empty) const;
    // Whether two values share one node (then they are equal without decoding).
    bool sharesWith(const LazyJson &other) const { return m_ref.node() == other.m_ref.node(); }

    friend bool operator==(const LazyJson &a, const LazyJson &b)
    {
        return a.sharesWith(b) || a.get() == b.get();
    }
    friend bool operator==(const LazyJson &a, const Json &b) { return a.get() == b; }

private:
    explicit LazyJson(detail::LazyRef ref) noexcept
        : m_ref(std::move(ref))
    { }
    friend class OptionalLazyJson;

    detail::LazyRef m_ref; // none: null
};

// An optional JSON value kept as text until it is read: reads like std::optional<Json>.
class OptionalLazyJson
{
public:
    OptionalLazyJson() noexcept = default;
    OptionalLazyJson(std::nullopt_t) noexcept { }
    OptionalLazyJson(const Json &value);
    OptionalLazyJson(Json &&value);
    OptionalLazyJson(const std::optional<Json> &value);
    OptionalLazyJson(std::optional<Json> &&value);
    OptionalLazyJson(LazyJson value) noexcept;

    bool has_value() const { return m_ref.node() != nullptr; }
    explicit operator bool() const { return has_value(); }
    const Json &operator*() const { return m_ref.value(); }
    const Json *operator->() const { return &m_ref.value(); }
    const Json &value() const; // raises std::bad_optional_access when there is none
    void reset() { m_ref = {}; }

    // A copy of the decoded value. (No implicit conversion: a pointer into such a copy would
    // outlive it.)
    std::optional<Json> toOptional() const;
    // As toOptional, with the value decoded as LazyJson::decodedCopy does (not kept).
    std::optional<Json> decodedCopy() const;

    // The kept value, when there is one.
    std::optional<LazyJson> lazy() const;
    // As LazyJson::keptCbor.
    std::optional<QByteArray> keptCbor() const;
    bool isDecoded() const { return !has_value() || m_ref.isDecoded(); }
    // Whether both hold the one same kept value (not merely equal ones).
    bool sharesWith(const OptionalLazyJson &other) const
    {
        return has_value() && m_ref.node() == other.m_ref.node();
    }

    friend bool operator==(const OptionalLazyJson &a, const OptionalLazyJson &b)
    {
        if (a.has_value() != b.has_value())
            return false;
        return !a.has_value() || a.m_ref.node() == b.m_ref.node() || *a == *b;
    }
    friend bool operator==(const OptionalLazyJson &a, const std::optional<Json> &b)
    {
        return a.has_value() == b.has_value() && (!b || *a == *b);
    }
    friend bool operator==(const OptionalLazyJson &a, std::nullopt_t) { return !a.has_value(); }

private:
    detail::LazyRef m_ref;
};

} // namespace core::json
