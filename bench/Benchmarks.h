// The benchmark harness: loads ./data.json once and runs the nine sections,
// each one query timed over an in-memory copy, a memory mapping and a stdio
// stream of the file.
#pragma once

void benchmarks();
