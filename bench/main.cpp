// pulljson-bench: times the reader's queries over ./data.json. Takes no
// arguments and always exits with 0.
#include "Benchmarks.h"

int main() {
    benchmarks();
    return 0;
}
