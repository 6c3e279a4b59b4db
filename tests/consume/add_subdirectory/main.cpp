// Reads DOCUMENT from a copy in memory and checks its node count.
#include <fstream>
#include <iterator>
#include <string>

#include "../CountNodes.h"
#include "lex/SZLexSource.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: consume DOCUMENT NODE-COUNT\n");
        // Status 2 means no check ran; checkNodes() gives 1 for a failed one.
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Reading through buffer iterators sets no stream flags, so this catches a failed open.
    if (!in.good() && !in.eof()) return 2;
    lex::StaticSZLexSource<25> source;
    // Passed as a C string, the document ends at its first NUL.
    source.open(text.c_str());
    const int status = checkNodes(source, argv[2]);
    source.close();
    return status;
}
