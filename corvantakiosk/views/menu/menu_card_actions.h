#pragma once

namespace corvanta {

// Connects the menu's parts to each other once the registry is filled: the product card's
// steps go to the cart and the configuration sheets, the sheets find their half-and-half
// candidates in the menu, and the cart reads its catalogue (for tax) from the menu in force.
void wireMenuToCart();

} // namespace corvanta
