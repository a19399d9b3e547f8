# The back-office REST client, its request layer, the stock check of the cart and the fetch
# hooks that the service set-up gives the sync service.
list(APPEND CORVANTA_SHELL_FILES
    services/api_response.h services/api_response.cpp
    services/api_service.h services/api_service.cpp
    services/availability_check.h services/availability_check.cpp
    services/backend_fetch_hooks.h services/backend_fetch_hooks.cpp
    services/backend_http.h services/backend_http.cpp
    services/item_stock_check.h services/item_stock_check.cpp
    services/offers_service.h services/offers_service.cpp
)
