# Checks the shapes other than the series at 64K: two runs (to a file and to
# standard output) give the same bytes, the bytes the published figures were
# taken on; another seed gives other bytes, the size is within 5% of the
# target, the document ends with a newline and holds its records, and a
# 32K document's records are the first of the 64K one's. With
# -DPYTHON=<python3>, every document is also parsed by Python's strict UTF-8
# decoder and JSON parser, refusing NaN and a name repeated in an object.
#   cmake -DGENERATOR=<pulljson-make-data> -DWORK_DIR=<dir> [-DPYTHON=<python3>] -P CheckShapes.cmake
cmake_minimum_required(VERSION 3.21)

set(target 65536)
file(MAKE_DIRECTORY "${WORK_DIR}")

set(strict [=[
import json, sys

def members(pairs):
    names = [name for name, _ in pairs]
    if len(set(names)) != len(names):
        raise ValueError("a name repeats in an object")
    return dict(pairs)

def constant(name):
    raise ValueError(name + " is not JSON")

with open(sys.argv[1], encoding="utf-8", errors="strict") as f:
    json.load(f, object_pairs_hook=members, parse_constant=constant)
]=])

# shape | the member that holds its records (empty: the root's own elements
# or members) | SHA-256 of the 64K document of seed 0
set(shapes
    "geo|features|f56d9a0d06f77524949a0368de35bfea1195d286b60c7b95b959b45ba5cf40f6"
    "table|rows|35c93c5f17274782fdda716c4de04c2f2e8fbd8ae7562e77887dbdc096bfd6fa"
    "tweets|statuses|5bffa5b90c2e30221d63fa20325fd6e44ef5c6af097ec413d61767b199aeb4cd"
    "catalog|products|13773a8766eb7abff77cf29c8626dfe1d0dfe188c26f85a5148aa61bf31fcade"
    "logs||492bf353accc9112b9135a891a64e7f3240914b725c1a489736884797d07cfdf"
    "packages||ca294966d8e34f7f85245af52316cabb778627fc522767519ce0a07b354a0d10"
)
foreach(row IN LISTS shapes)
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 shape)
    list(GET row 1 records)
    list(GET row 2 pinned)
    set(first "${WORK_DIR}/${shape}-first.json")
    set(second "${WORK_DIR}/${shape}-second.json")
    set(seeded "${WORK_DIR}/${shape}-seed-1.json")
    set(small "${WORK_DIR}/${shape}-32K.json")
    file(REMOVE "${first}" "${second}" "${seeded}" "${small}")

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
    if(NOT hash1 STREQUAL pinned)
        message(FATAL_ERROR "${shape}: the 64K document of seed 0 changed (${hash1})")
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

    set(what "${records}")
    if(what STREQUAL "")
        set(what "records at the root")
    endif()
    file(READ "${first}" doc)
    string(JSON count ERROR_VARIABLE error LENGTH "${doc}" ${records})
    if(error)
        message(FATAL_ERROR "${shape}: unreadable as JSON or no ${what}: ${error}")
    endif()
    if(count LESS 10)
        message(FATAL_ERROR "${shape}: only ${count} ${what}")
    endif()

    # Each record draws from its own stream: the smaller document's records
    # are the larger one's first. Records that are the root object's members
    # are found by name (CMake lists an object's names sorted).
    execute_process(COMMAND "${GENERATOR}" --shape ${shape} --size 32K "${small}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${shape}: generator failed at 32K: ${rc}")
    endif()
    file(READ "${small}" smallDoc)
    string(JSON smallCount LENGTH "${smallDoc}" ${records})
    string(JSON rootType TYPE "${smallDoc}")
    if(smallCount LESS 1 OR NOT smallCount LESS count)
        message(FATAL_ERROR "${shape}: ${smallCount} ${what} at 32K against ${count} at 64K")
    endif()
    math(EXPR lastRecord "${smallCount} - 1")
    foreach(i RANGE ${lastRecord})
        if(records STREQUAL "" AND rootType STREQUAL "OBJECT")
            string(JSON path MEMBER "${smallDoc}" ${i})
        else()
            set(path ${records} ${i})
        endif()
        string(JSON expected GET "${smallDoc}" ${path})
        string(JSON actual ERROR_VARIABLE error GET "${doc}" ${path})
        if(error)
            message(FATAL_ERROR "${shape}: record ${path} of the 32K document is not in the 64K one: ${error}")
        endif()
        if(NOT actual STREQUAL expected)
            message(FATAL_ERROR "${shape}: record ${path} differs between 32K and 64K")
        endif()
    endforeach()

    if(PYTHON)
        foreach(document "${first}" "${seeded}")
            execute_process(COMMAND "${PYTHON}" -c "${strict}" "${document}"
                OUTPUT_QUIET ERROR_VARIABLE error RESULT_VARIABLE rc)
            if(NOT rc EQUAL 0)
                message(FATAL_ERROR "${shape}: ${document} is not strict JSON in UTF-8: ${error}")
            endif()
        endforeach()
    endif()
endforeach()
