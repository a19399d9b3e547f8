#pragma once

namespace thermal_printing {

enum class PosAlign { left, center, right };

// The style of one printed line as the ESC/POS command builder applies it.
struct PosStyles
{
    PosAlign align = PosAlign::left;
    bool bold = false;
    bool reverse = false;
    bool underline = false;
    int height = 1; // 1 to 8
    int width = 1; // 1 to 8

    friend bool operator==(const PosStyles &, const PosStyles &) = default;
};

} // namespace thermal_printing
