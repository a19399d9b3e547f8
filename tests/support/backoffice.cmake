# The fake back-office: the kiosk's REST routes on 127.0.0.1, scripted or served from an
# outlet's JSON files.
list(APPEND KIOSK_TEST_SUPPORT_SOURCES fake_backoffice.h fake_backoffice.cpp
    fake_backoffice_cart.cpp fake_backoffice_orders.cpp fake_backoffice_stock.cpp
    fake_backoffice_pictures.h fake_backoffice_pictures.cpp)
list(APPEND KIOSK_TEST_SUPPORT_LIBS nlohmann_json::nlohmann_json)
