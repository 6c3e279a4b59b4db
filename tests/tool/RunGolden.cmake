# Runs the pulljson tool once and checks what it did:
#   cmake -DTOOL=path -DARGS="nodes|--capacity|25|@INPUT@" -DINPUT=doc.json
#         -DEXPECTED=doc.json.nodes -DSTATUS=0 [-DOUTPUT=file] [-DSTDIN=file]
#         [-DSTDERR_MATCH=regex] -P RunGolden.cmake
# ARGS separates the tool's arguments with "|" (a ";" would be split apart
# on the way here); an argument @INPUT@ is replaced by INPUT. Standard output
# must equal EXPECTED byte for byte (an empty EXPECTED: not compared, for an
# OUTPUT such as /dev/full that keeps nothing), the exit status must be
# STATUS, and standard error must match STDERR_MATCH when given (else be
# empty).
cmake_minimum_required(VERSION 3.21)

foreach(required TOOL ARGS EXPECTED STATUS)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "RunGolden.cmake needs -D${required}=...")
    endif()
endforeach()
if(NOT DEFINED OUTPUT)
    get_filename_component(expected_name "${EXPECTED}" NAME)
    set(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/${expected_name}.actual")
endif()

string(REPLACE "|" ";" args "${ARGS}")
set(resolved)
foreach(arg IN LISTS args)
    if(arg STREQUAL "@INPUT@")
        list(APPEND resolved "${INPUT}")
    else()
        list(APPEND resolved "${arg}")
    endif()
endforeach()

set(stdin_option)
if(DEFINED STDIN AND NOT STDIN STREQUAL "")
    set(stdin_option INPUT_FILE "${STDIN}")
endif()
execute_process(COMMAND "${TOOL}" ${resolved}
    ${stdin_option}
    OUTPUT_FILE "${OUTPUT}"
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)

set(failures)
if(NOT status STREQUAL STATUS)
    list(APPEND failures "exit status ${status}, expected ${STATUS}")
endif()
if(DEFINED STDERR_MATCH)
    if(NOT errors MATCHES "${STDERR_MATCH}")
        list(APPEND failures "standard error does not match '${STDERR_MATCH}'")
    endif()
elseif(NOT errors STREQUAL "")
    list(APPEND failures "unexpected output on standard error")
endif()
set(actual "(not kept)\n")
set(expected "(not compared)\n")
if(NOT EXPECTED STREQUAL "")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT}" "${EXPECTED}"
        RESULT_VARIABLE differs OUTPUT_QUIET ERROR_QUIET)
    if(differs)
        list(APPEND failures "standard output differs from ${EXPECTED}")
    endif()
endif()

if(failures)
    if(NOT EXPECTED STREQUAL "")
        file(READ "${OUTPUT}" actual)
        file(READ "${EXPECTED}" expected)
    endif()
    string(REPLACE ";" "\n  " failures "${failures}")
    string(REPLACE ";" " " shown "${resolved}")
    message(FATAL_ERROR "pulljson ${shown}\n  ${failures}\n"
        "--- standard error:\n${errors}"
        "--- standard output:\n${actual}"
        "--- expected:\n${expected}")
endif()
