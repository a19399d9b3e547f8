# Printer transports: the adapter contract, network, USB, Windows spooler, Bluetooth and the
# label-printer adapters, with the app-side client of the POS printer plugin.
list(APPEND THERMAL_PRINTING_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/core/printer_adapter.h
    ${CMAKE_CURRENT_LIST_DIR}/platform/await_within.h
    ${CMAKE_CURRENT_LIST_DIR}/platform/pos_printer_library.h
    ${CMAKE_CURRENT_LIST_DIR}/platform/pos_printer_library.cpp
    ${CMAKE_CURRENT_LIST_DIR}/adapters/network_printer_adapter.h
    ${CMAKE_CURRENT_LIST_DIR}/adapters/network_printer_adapter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/adapters/usb_printer_adapter.h
    ${CMAKE_CURRENT_LIST_DIR}/adapters/usb_printer_adapter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/spooler/spooler_api.h
    ${CMAKE_CURRENT_LIST_DIR}/platform/spooler/spooler_packing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/windows/windows_printer_helper.h
    ${CMAKE_CURRENT_LIST_DIR}/platform/windows/windows_printer_helper.cpp
    ${CMAKE_CURRENT_LIST_DIR}/adapters/windows_system_printer_adapter.h
    ${CMAKE_CURRENT_LIST_DIR}/adapters/windows_system_printer_adapter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/secure_bluetooth_service.h
    ${CMAKE_CURRENT_LIST_DIR}/platform/secure_bluetooth_service.cpp
    ${CMAKE_CURRENT_LIST_DIR}/adapters/bluetooth_printer_adapter.h
    ${CMAKE_CURRENT_LIST_DIR}/adapters/bluetooth_printer_adapter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/adapters/label_printer_adapter.h
    ${CMAKE_CURRENT_LIST_DIR}/adapters/label_printer_adapter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/adapters/epl_printer_adapter.h
    ${CMAKE_CURRENT_LIST_DIR}/adapters/zpl_printer_adapter.h
)
# The spooler calls: the system's on Windows; elsewhere our layer, backed by the CUPS queues.
if(WIN32)
    list(APPEND THERMAL_PRINTING_SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform/spooler/spooler_api_win32.cpp)
    list(APPEND THERMAL_PRINTING_LIBS winspool)
else()
    list(APPEND THERMAL_PRINTING_SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/platform/spooler/spooler_api.cpp
        ${CMAKE_CURRENT_LIST_DIR}/platform/spooler/cups_spooler_backend.h
        ${CMAKE_CURRENT_LIST_DIR}/platform/spooler/cups_spooler_backend.cpp)
    # The CUPS library is loaded on first use (cups_spooler_backend.cpp); only its header is
    # needed here.
    find_path(CUPS_INCLUDE_DIR NAMES cups/cups.h REQUIRED)
    list(APPEND THERMAL_PRINTING_LIBS ${CMAKE_DL_LIBS})
endif()
