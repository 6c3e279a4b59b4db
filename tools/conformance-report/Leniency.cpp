/*
 * Keeps a fixed table of reasons, each with the suite documents it accounts for, and finds the
 * reason for a document by its file name. Both functions work on the same table, so a pointer from
 * the lookup refers to a row of it and must not be freed. The documents are searched in table
 * order, so a name listed twice would be found under the earlier reason.
 */
#include "Leniency.h"

namespace report {

const std::vector<Leniency>& leniencies() {
    // Built on the first call and constant from then on, which is what keeps references and
    // pointers to its rows valid between calls.
    static const std::vector<Leniency> table{
        {"Closing bracket with no open container",
         "A `]` or `}` after a value is reported as `JSON_NODE_END_ARRAY` or `JSON_NODE_END_OBJECT` "
         "whatever was opened before: brackets are not matched, neither against each other nor "
         "against the root's end.",
         {"n_array_extra_close.json",
          "n_structure_array_with_extra_array_close.json",
          "n_structure_close_unopened_array.json",
          "n_structure_object_followed_by_closing_object.json"}},
        {"More than one value at the root",
         "After the root value the reader goes on as after any value, so a second value at the "
         "root is simply the next node.",
         {"n_structure_double_array.json", "n_structure_object_with_trailing_garbage.json"}},
        {"Object member without a name",
         "Commas between values are optional, and after a value the reader accepts a value as "
         "readily as a field name, inside an object too: only the first member of an object must "
         "start with a name. A string with no `:` after it is a value.",
         {"n_object_garbage_at_end.json", "n_object_with_single_string.json"}},
        {"Control character inside a string",
         "Every code point other than NUL, line feed, carriage return and the double quote is "
         "string content, so an unescaped tab (or any other control character) is accepted.",
         {"n_string_unescaped_tab.json"}},
        {"Empty input",
         "An input with no byte at all ends the document at the first `read()`, with no error "
         "(an input of whitespace only is error 15).",
         {"n_structure_no_data.json"}},
        {"NUL byte ends the in-memory text",
         "The in-memory source reads a C string, which ends at the first NUL byte; what comes "
         "before it is a complete document. The memory-mapped and the stdio sources read the NUL "
         "as a character and reject it (see the section on documents with a NUL byte).",
         {"n_multidigit_number_then_00.json"}},
    };
    return table;
}

const Leniency* leniencyOf(const std::string& document) {
    for (const Leniency& l : leniencies()) {
        for (const char* d : l.documents) {
            // One side is a std::string, so this compares characters and not addresses. The whole
            // name must match, extension included: "n_structure_double_array.json" finds the
            // second row, the same name without ".json" finds none.
            if (document == d) return &l;
        }
    }
    return nullptr;
}

}  // namespace report
