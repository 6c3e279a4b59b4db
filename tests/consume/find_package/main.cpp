// Reads DOCUMENT through a memory mapping and checks its node count.
#include "../CountNodes.h"
#include "lex/MemoryMappedLexSource.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: consume DOCUMENT NODE-COUNT\n");
        return 2;
    }
    lex::StaticMemoryMappedLexSource<25> source;
    if (!source.open(argv[1])) {
        std::fprintf(stderr, "cannot map %s\n", argv[1]);
        return 2;
    }
    const int status = checkNodes(source, argv[2]);
    source.close();
    return status;
}
