# Makes a small document of each shape other than the series and has
# pulljson-compare check that every library finds what pulljson finds on the
# queries for any document (no timing): every value read, every number
# converted, and the whole tree. A change to pulljson that alters a number
# shows up as a disagreement with the other libraries. The memory mode then
# runs the value read over the table, so that its answers, reals included,
# also travel between processes.
#   cmake -DGENERATOR=<pulljson-make-data> -DCOMPARE=<pulljson-compare> -DWORK_DIR=<dir> -P CheckShapeAnswers.cmake
cmake_minimum_required(VERSION 3.21)

file(MAKE_DIRECTORY "${WORK_DIR}")
# The package index is left out: most of its names are longer than the
# 25-byte buffer of the benchmark's capacity, which refuses them.
foreach(shape geo table tweets catalog logs)
    set(document "${WORK_DIR}/${shape}-64K.json")
    execute_process(COMMAND "${GENERATOR}" --shape ${shape} --size 64K "${document}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "the generator failed on ${shape}: ${rc}")
    endif()
    execute_process(COMMAND "${COMPARE}" --check "${document}"
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "the answers differ on ${shape} (${rc}):\n${err}")
    endif()
    # Chosen by the document's shape: the queries for any document only.
    if(NOT out MATCHES "on Q6, Q10, Q11, Q12 over")
        message(FATAL_ERROR "${shape}: not the any-shape queries:\n${out}${err}")
    endif()
    if(err MATCHES "left out")
        message(FATAL_ERROR "${shape}: an adapter was left out:\n${err}")
    endif()
    message(STATUS "${out}")
endforeach()

execute_process(COMMAND "${COMPARE}" --rss --queries 10 "${WORK_DIR}/table-64K.json"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the memory mode failed on the table (${rc}):\n${err}")
endif()
if(NOT out MATCHES "Q10 Read every value \\| [0-9]+\\.[0-9] \\|")
    message(FATAL_ERROR "the memory mode printed no figure for reading every value:\n${out}")
endif()
