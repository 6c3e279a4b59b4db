# Runs the generator twice at 64K (once to a file, once to standard output)
# and checks that both give the same document, near the size asked for, with
# the shape the benchmark queries rely on. CMake's JSON reader is lenient
# (it takes a trailing comma), so strict validity is for a real validator.
#   cmake -DGENERATOR=<pulljson-make-data> -DWORK_DIR=<dir> -P CheckDocument.cmake
cmake_minimum_required(VERSION 3.21)

set(target 65536)
file(MAKE_DIRECTORY "${WORK_DIR}")
set(first "${WORK_DIR}/first.json")
set(second "${WORK_DIR}/second.json")
file(REMOVE "${first}" "${second}")

execute_process(COMMAND "${GENERATOR}" --size 64K "${first}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "generator failed writing a file: ${rc}")
endif()
execute_process(COMMAND "${GENERATOR}" --size=64K OUTPUT_FILE "${second}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "generator failed writing to standard output: ${rc}")
endif()
file(SHA256 "${first}" hash1)
file(SHA256 "${second}" hash2)
if(NOT hash1 STREQUAL hash2)
    message(FATAL_ERROR "two runs gave different documents")
endif()
# The published figures are of these bytes: the 64K document of seed 0
# must stay as it was when the other shapes and seeds were added.
set(pinned 90f5df95ec2425190512206580e78deed48e05102b0c14b3c2557ab0b5124c25)
if(NOT hash1 STREQUAL pinned)
    message(FATAL_ERROR "the default document changed: SHA-256 ${hash1}, was ${pinned}")
endif()

file(SIZE "${first}" size)
math(EXPR lowest "${target} * 95 / 100")
math(EXPR highest "${target} * 105 / 100")
if(size LESS lowest OR size GREATER highest)
    message(FATAL_ERROR "size ${size} is not within 5% of ${target}")
endif()
math(EXPR last "${size} - 1")
file(READ "${first}" tail OFFSET ${last} HEX)
if(NOT tail STREQUAL "0a")
    message(FATAL_ERROR "the document does not end with a newline")
endif()

file(READ "${first}" doc)
string(JSON seasons ERROR_VARIABLE error LENGTH "${doc}" seasons)
if(error)
    message(FATAL_ERROR "unreadable as JSON or no seasons: ${error}")
endif()
if(seasons LESS 10)
    message(FATAL_ERROR "only ${seasons} seasons")
endif()

# The root queries stop early: their fields must come before "seasons". The
# JSON commands list members sorted, so the order is read from the text,
# where root members are the lines indented by exactly two spaces.
string(FIND "${doc}" "\n  \"seasons\": " seasonsAt)
foreach(field id name status created_by number_of_episodes last_episode_to_air)
    string(FIND "${doc}" "\n  \"${field}\": " at)
    if(at LESS 0 OR at GREATER seasonsAt)
        message(FATAL_ERROR "root field ${field} missing or after seasons")
    endif()
endforeach()

set(total 0)
math(EXPR lastSeason "${seasons} - 1")
foreach(s RANGE ${lastSeason})
    string(JSON count LENGTH "${doc}" seasons ${s} episodes)
    math(EXPR total "${total} + ${count}")
endforeach()
string(JSON declared GET "${doc}" number_of_episodes)
if(NOT declared EQUAL total)
    message(FATAL_ERROR "number_of_episodes is ${declared}, the seasons hold ${total}")
endif()

string(JSON longName GET "${doc}" seasons 7 episodes 0 name)
string(LENGTH "${longName}" nameLength)
if(nameLength LESS_EQUAL 21)
    message(FATAL_ERROR "seasons[7].episodes[0].name is only ${nameLength} bytes")
endif()
