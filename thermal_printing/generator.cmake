# Printer record, ESC/POS command builder and generator, logo cache and receipt pictures.
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
list(APPEND THERMAL_PRINTING_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/models/paper_size.h
    ${CMAKE_CURRENT_LIST_DIR}/models/thermal_printer.h
    ${CMAKE_CURRENT_LIST_DIR}/models/thermal_printer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/models/print_result.h
    ${CMAKE_CURRENT_LIST_DIR}/models/printer_event.h
    ${CMAKE_CURRENT_LIST_DIR}/models/printer_event.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/pos_styles.h
    ${CMAKE_CURRENT_LIST_DIR}/platform/escpos_builder.h
    ${CMAKE_CURRENT_LIST_DIR}/platform/escpos_builder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/receipt/print_elements.h
    ${CMAKE_CURRENT_LIST_DIR}/receipt/escpos_receipt_generator.h
    ${CMAKE_CURRENT_LIST_DIR}/receipt/escpos_receipt_generator.cpp
    ${CMAKE_CURRENT_LIST_DIR}/receipt/receipt_images.h
    ${CMAKE_CURRENT_LIST_DIR}/receipt/receipt_images.cpp
    ${CMAKE_CURRENT_LIST_DIR}/receipt/logo_cache_manager.h
    ${CMAKE_CURRENT_LIST_DIR}/receipt/logo_cache_manager.cpp
)
# The library target is created after every part has listed its sources.
cmake_language(DEFER CALL target_link_libraries thermal_printing PUBLIC PkgConfig::QRENCODE)
