# Printer storage (the printer box and the printing preferences) and the printer manager.
list(APPEND THERMAL_PRINTING_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/storage/printer_storage.h
    ${CMAKE_CURRENT_LIST_DIR}/storage/printer_storage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core/printer_manager.h
    ${CMAKE_CURRENT_LIST_DIR}/core/printer_manager.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core/default_printer_adapters.h
    ${CMAKE_CURRENT_LIST_DIR}/core/default_printer_adapters.cpp
)
list(APPEND THERMAL_PRINTING_LIBS boxstore)
