// Reads DOCUMENT through a C stream and checks its node count.
#include "../CountNodes.h"
#include "lex/FileLexSource.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: consume DOCUMENT NODE-COUNT\n");
        return 2;
    }
    lex::StaticFileLexSource<25> source;
    if (!source.open(argv[1])) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 2;
    }
    const int status = checkNodes(source, argv[2]);
    source.close();
    return status;
}
