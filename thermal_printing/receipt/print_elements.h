#pragma once

#include <QImage>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace thermal_printing {

// One entry of a print-element list: what the template parser produces and the ESC/POS
// generator turns into bytes.
//
// An element is a keyed map. Everything but the two pictures is plain JSON in `fields`:
//   text element  "text" (any value, printed as its text form) and "styles" (a style map:
//                 "align", "size", "bold", "reverse", "underline")
//   rule          "line_type" (its presence is what counts) and "line_ch" (its first
//                 character fills the line; "-" when absent)
//   item block    "items": a list of {"item_group": [{"text": ..., "styles": {...}}, ...]}
// The pictures are decoded rasters and live beside the JSON:
//   QR picture    "qr_code_image"
//   logo picture  "logo_image"
// A picture key counts as present when its member below holds a value, or when `fields`
// holds the key (null there means "no picture"; any other JSON value there is a picture
// of the wrong kind and fails the generation). A member holding a null QImage counts as a
// null picture.
//
// The generator decides an element's kind by the first key present in the order text,
// line_type, items, qr_code_image, logo_image; an element with none of them prints nothing,
// and every other key (the template's own "condition", "line", "qr_code", ...) is ignored.
struct PrintElement
{
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    std::optional<QImage> qrCodeImage;
    std::optional<QImage> logoImage;

    PrintElement() = default;
    explicit PrintElement(nlohmann::ordered_json json)
        : fields(std::move(json))
    { }

    // True when the element carries the key, pictures included (see above).
    bool contains(const std::string &key) const
    {
        if (key == kQrCodeImage && qrCodeImage)
            return true;
        if (key == kLogoImage && logoImage)
            return true;
        return fields.is_object() && fields.contains(key);
    }

    static constexpr const char *kText = "text";
    static constexpr const char *kStyles = "styles";
    static constexpr const char *kLineType = "line_type";
    static constexpr const char *kLineCh = "line_ch";
    static constexpr const char *kItems = "items";
    static constexpr const char *kItemGroup = "item_group";
    static constexpr const char *kQrCodeImage = "qr_code_image";
    static constexpr const char *kLogoImage = "logo_image";
};

using PrintElementList = std::vector<PrintElement>;

} // namespace thermal_printing
