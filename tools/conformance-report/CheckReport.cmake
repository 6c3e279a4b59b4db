# Generates the conformance report again into the build tree and compares it
# with the copy kept in docs/, so that the document cannot drift from the
# reader. Arguments: TOOL, SUITE, OUTPUT (the fresh copy), EXPECTED (docs/).
execute_process(COMMAND ${TOOL} ${SUITE} ${OUTPUT}
    RESULT_VARIABLE status ERROR_VARIABLE problems)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "pulljson-conformance-report exited with ${status}:\n${problems}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${EXPECTED}
    RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
    find_program(DIFF diff)
    set(changes "")
    if(DIFF)
        execute_process(COMMAND ${DIFF} -u ${EXPECTED} ${OUTPUT} OUTPUT_VARIABLE changes)
    endif()
    message(FATAL_ERROR "${EXPECTED} is out of date; the reader now gives ${OUTPUT}.\n"
        "Regenerate it with: pulljson-conformance-report ${SUITE} ${EXPECTED}\n${changes}")
endif()
