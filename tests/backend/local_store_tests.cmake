# The local store of the menu on real box files in a temporary folder.
if(TARGET core_package AND TARGET kiosk_test_support)
    kiosk_add_test(tst_local_store SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_local_store.cpp
        LIBS core_package boxstore kiosk_test_support LABELS backend)
endif()
