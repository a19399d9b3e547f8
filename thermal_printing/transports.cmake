# Printer transports: the adapter contract, network, USB, Windows spooler, Bluetooth and the
# label-printer adapters, with the app-side client of the POS printer plugin.
list(APPEND THERMAL_PRINTING_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/core/printer_adapter.h
)
