# Fails when the README's example differs from ReadmeExample.cpp between the
# markers, so that the code users copy is the code the test runs.
file(READ ${EXAMPLE} example)
string(REGEX REPLACE ".*// readme-example-begin\n" "" example "${example}")
string(REGEX REPLACE "// readme-example-end.*" "" example "${example}")
file(READ ${README} readme)
string(FIND "${readme}" "```cpp\n${example}```" at)
if(at EQUAL -1)
    message(FATAL_ERROR "README.md does not show tests/readme/ReadmeExample.cpp as its example")
endif()
