# Runs receipt-bytes from the command line and compares its output with a golden file.
# -DTOOL=<receipt-bytes> -DARGS=<;-separated arguments> -DEXPECTED=<golden .bin> -DOUT=<file>
execute_process(COMMAND ${TOOL} ${ARGS} --out ${OUT} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "receipt-bytes failed (${rc}): ${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${EXPECTED} RESULT_VARIABLE same)
if(NOT same EQUAL 0)
    message(FATAL_ERROR "${OUT} differs from ${EXPECTED}")
endif()
