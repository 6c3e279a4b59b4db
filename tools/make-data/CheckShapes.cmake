# Checks the shapes other than the series at 64K: two runs (to a file and to
# standard output) give the same bytes, another seed gives other bytes, the
# size is within 5% of the target, the document ends with a newline and holds
# its array of records. With -DPYTHON=<python3>, every document is also
# parsed by Python's strict UTF-8 decoder and JSON parser.
#   cmake -DGENERATOR=<pulljson-make-data> -DWORK_DIR=<dir> [-DPYTHON=<python3>] -P CheckShapes.cmake
cmake_minimum_required(VERSION 3.21)

set(target 65536)
file(MAKE_DIRECTORY "${WORK_DIR}")

# shape, then the member that holds its records
foreach(pair "geo;features" "table;rows" "tweets;statuses")
    list(GET pair 0 shape)
    list(GET pair 1 records)
    set(first "${WORK_DIR}/${shape}-first.json")
    set(second "${WORK_DIR}/${shape}-second.json")
    set(seeded "${WORK_DIR}/${shape}-seed-1.json")
    file(REMOVE "${first}" "${second}" "${seeded}")

    execute_process(COMMAND "${GENERATOR}" --shape ${shape} --size 64K "${first}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${shape}: generator failed writing a file: ${rc}")
    endif()
    execute_process(COMMAND "${GENERATOR}" --size=64K --shape=${shape} --seed 0
        OUTPUT_FILE "${second}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${shape}: generator failed writing to standard output: ${rc}")
    endif()
    execute_process(COMMAND "${GENERATOR}" --shape ${shape} --size 64K --seed 1 "${seeded}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${shape}: generator failed with a seed: ${rc}")
    endif()
    file(SHA256 "${first}" hash1)
    file(SHA256 "${second}" hash2)
    file(SHA256 "${seeded}" hash3)
    if(NOT hash1 STREQUAL hash2)
        message(FATAL_ERROR "${shape}: two runs gave different documents")
    endif()
    if(hash1 STREQUAL hash3)
        message(FATAL_ERROR "${shape}: seeds 0 and 1 gave the same document")
    endif()

    file(SIZE "${first}" size)
    math(EXPR lowest "${target} * 95 / 100")
    math(EXPR highest "${target} * 105 / 100")
    if(size LESS lowest OR size GREATER highest)
        message(FATAL_ERROR "${shape}: size ${size} is not within 5% of ${target}")
    endif()
    math(EXPR last "${size} - 1")
    file(READ "${first}" tail OFFSET ${last} HEX)
    if(NOT tail STREQUAL "0a")
        message(FATAL_ERROR "${shape}: the document does not end with a newline")
    endif()

    file(READ "${first}" doc)
    string(JSON count ERROR_VARIABLE error LENGTH "${doc}" ${records})
    if(error)
        message(FATAL_ERROR "${shape}: unreadable as JSON or no ${records}: ${error}")
    endif()
    if(count LESS 10)
        message(FATAL_ERROR "${shape}: only ${count} ${records}")
    endif()

    if(PYTHON)
        foreach(document "${first}" "${seeded}")
            execute_process(COMMAND "${PYTHON}" -m json.tool "${document}"
                OUTPUT_QUIET ERROR_VARIABLE error RESULT_VARIABLE rc)
            if(NOT rc EQUAL 0)
                message(FATAL_ERROR "${shape}: ${document} is not strict JSON in UTF-8: ${error}")
            endif()
        endforeach()
    endif()
endforeach()
