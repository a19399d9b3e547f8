# The box store on real SQLite files in a temporary folder.
if(TARGET boxstore)
    kiosk_add_test(tst_box_store SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_box_store.cpp
        LIBS boxstore LABELS backend)
endif()
