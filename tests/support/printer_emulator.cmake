# Printers for the transport tests: a raw-port printer emulator on 127.0.0.1, a recording
# stand-in of the spooler layer and a stand-in USB backend.
list(APPEND KIOSK_TEST_SUPPORT_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/printer_emulator.h
    ${CMAKE_CURRENT_LIST_DIR}/printer_emulator.cpp
    ${CMAKE_CURRENT_LIST_DIR}/usb_printer_stub.h
    ${CMAKE_CURRENT_LIST_DIR}/usb_printer_stub.cpp
)
list(APPEND KIOSK_TEST_SUPPORT_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/recording_spooler.h
    ${CMAKE_CURRENT_LIST_DIR}/recording_spooler.cpp
)
