#pragma once

#include <stdexcept>
#include <string>

namespace thermal_printing {

// A template element, or a data list, of the wrong shape: the whole parse fails and the print
// job reports it. Data values of an unexpected kind never raise this; they print as text.
class ReceiptTemplateError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace thermal_printing
