if(TARGET boxstore)
    # The box store on real SQLite files in a temporary folder (the tests also touch a file
    # directly, as an intruder would).
    find_package(SQLite3 REQUIRED)
    kiosk_add_test(tst_box_store SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_box_store.cpp
        LIBS boxstore SQLite::SQLite3 LABELS backend)
    # The kiosk's work pool, which the box store holds: it makes an application object of its
    # own.
    kiosk_add_test(tst_work_pool SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_work_pool.cpp
        LIBS boxstore LABELS backend)
endif()
