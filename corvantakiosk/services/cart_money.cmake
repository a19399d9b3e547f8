# The money of the cart: its figures, the tax calculator and the rounding helpers.
list(APPEND CORVANTA_SHELL_FILES
    services/cart_money.h services/cart_money.cpp
    services/tax_calculator_service.h services/tax_calculator_service.cpp
    utils/money_rounding.h utils/money_rounding.cpp
)
