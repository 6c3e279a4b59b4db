# Makes a small document with the generator and has pulljson-compare check
# that every library finds what pulljson finds (no timing), then runs two
# queries of the memory mode, whose children check their answers too.
#   cmake -DGENERATOR=<pulljson-make-data> -DCOMPARE=<pulljson-compare> -DWORK_DIR=<dir> -P CheckAnswers.cmake
cmake_minimum_required(VERSION 3.21)

file(MAKE_DIRECTORY "${WORK_DIR}")
set(document "${WORK_DIR}/compare-64K.json")
execute_process(COMMAND "${GENERATOR}" --size 64K "${document}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the generator failed: ${rc}")
endif()

execute_process(COMMAND "${COMPARE}" --check "${document}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the answers differ (${rc}):\n${err}")
endif()
message(STATUS "${out}")

execute_process(COMMAND "${COMPARE}" --rss --queries 4,6 "${document}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the memory mode failed (${rc}):\n${err}")
endif()
if(NOT out MATCHES "Q6 Structured skip[^|]*\\| [0-9]+\\.[0-9] \\|")
    message(FATAL_ERROR "the memory mode printed no figure for the structured skip:\n${out}")
endif()
