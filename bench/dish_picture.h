#pragma once

#include <filesystem>
#include <random>

namespace benchpictures {

// A dish-like product photograph (480 x 360 JPEG): a plate with toppings on a coloured ground,
// its colours drawn from `random`. Raises std::runtime_error when the file cannot be written.
void writeDishPicture(const std::filesystem::path &path, std::mt19937 &random);

} // namespace benchpictures
