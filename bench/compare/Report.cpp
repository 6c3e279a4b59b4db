/*
 * Formats measured times and memory as Markdown. The two tables share a header and row labels, and
 * pick each query's row by its number less one, so their cells must have a row for each query
 * asked for. The timing table relates each cell to one pulljson column, while the slower list
 * relates several pulljson columns to the other peers.
 */
#include "Report.h"

#include <cstring>

namespace compare {

namespace {

// These must equal the adapters' key() strings, since indexOf finds the columns by them. A key
// that matches nothing drops its comparisons without an error.
const char* const PULLJSON_MEMORY = "pulljson-mem";
const char* const PULLJSON_FILE = "pulljson-file";
const char* const PULLJSON_LARGE = "pulljson-mem-4096";

std::string format(const char* f, double x) {
    char text[64];
    std::snprintf(text, sizeof text, f, x);
    return text;
}

// The number alone, in the unit of `scale`.
std::string inUnit(double s, double scale) {
    const double x = s / scale;
    // The precision is chosen before rounding: 12.34 prints as "12.3", but 99.96 is still below
    // 100 and prints as "100.0".
    return format(x >= 100 ? "%.0f" : x >= 10 ? "%.1f" : "%.2f", x);
}

// Two decimals near 1; two significant digits far below it, none far above.
std::string ratio(double r) { return format(r >= 100 ? "%.0f×" : r >= 0.1 ? "%.2f×" : "%.2g×", r); }

// Returns seconds per unit: 0.00085 s is under a millisecond, so it gets 1e-6 and prints as "850
// µs". unitName can compare with == because it receives these very constants.
double unitOf(double s) { return s >= 1 ? 1 : s >= 1e-3 ? 1e-3 : 1e-6; }
const char* unitName(double scale) { return scale == 1 ? "s" : scale == 1e-3 ? "ms" : "µs"; }

int indexOf(const TimingTable& table, const char* key) {
    for (std::size_t i = 0; i < table.peers.size(); ++i) {
        if (std::strcmp(table.peers[i]->key(), key) == 0) return static_cast<int>(i);
    }
    return -1;
}

std::string rowLabel(Query q) { return "Q" + std::to_string(number(q)) + " " + title(q); }

void printHeader(std::FILE* out, const std::vector<const Peer*>& peers) {
    std::fprintf(out, "| Query |");
    for (const Peer* p : peers)
        std::fprintf(out, " %s |", p->title());
    std::fprintf(out, "\n|---|");
    for (std::size_t i = 0; i < peers.size(); ++i)
        std::fprintf(out, "---:|");
    std::fprintf(out, "\n");
}

}  // namespace

std::string formatSeconds(double s) {
    const double scale = unitOf(s);
    return inUnit(s, scale) + " " + unitName(scale);
}

void printTimingTable(std::FILE* out, const TimingTable& table, const std::vector<Query>& queries) {
    const int reference = indexOf(table, PULLJSON_MEMORY);
    printHeader(out, table.peers);
    for (Query q : queries) {
        const auto& row = table.cells[static_cast<std::size_t>(number(q) - 1)];
        // Null when the reference column is absent or has no timing for this query; the row is
        // then printed without ratios.
        const Timing* base = reference >= 0 ? row[static_cast<std::size_t>(reference)] : nullptr;
        std::fprintf(out, "| %s |", rowLabel(q).c_str());
        for (const Timing* t : row) {
            if (t == nullptr) {
                std::fprintf(out, " — |");
                continue;
            }
            // One unit per cell: the median's.
            const double scale = unitOf(t->median);
            // The range shares the median's unit even where it would pick another alone: a median
            // of 1.2 ms with a minimum of 950 µs shows "1.20 ms [0.95–".
            std::string cell = inUnit(t->median, scale) + " " + unitName(scale) + " [" +
                               inUnit(t->min, scale) + "–" + inUnit(t->max, scale) + "]";
            // Zero stands for no ratio, so the check below covers a missing base as well.
            const double r = base != nullptr ? pairedRatio(*t, *base) : 0;
            if (r > 0) cell += " " + ratio(r);
            std::fprintf(out, " %s |", cell.c_str());
        }
        std::fprintf(out, "\n");
    }
}

void printSlowerList(std::FILE* out, const TimingTable& table, const std::vector<Query>& queries) {
    const int memory = indexOf(table, PULLJSON_MEMORY);
    const int file = indexOf(table, PULLJSON_FILE);
    const int large = indexOf(table, PULLJSON_LARGE);
    bool any = false;
    for (Query q : queries) {
        const auto& row = table.cells[static_cast<std::size_t>(number(q) - 1)];
        std::string line;
        // Adds to `line` the peers that beat one pulljson column. It adds nothing when that column
        // is absent, has no timing or is beaten by none, so an empty `line` means the query needs
        // no entry.
        auto against = [&](int self, bool fileReadersOnly) {
            if (self < 0 || row[static_cast<std::size_t>(self)] == nullptr) return;
            const Timing& mine = *row[static_cast<std::size_t>(self)];
            std::string faster;
            for (std::size_t i = 0; i < table.peers.size(); ++i) {
                const Peer& p = *table.peers[i];
                const int index = static_cast<int>(i);
                // The pulljson columns are not rivals of one another, and a peer without a timing
                // cannot be compared.
                if (index == memory || index == file || index == large || row[i] == nullptr) continue;
                // The file column also pays for reading the file, so it is held only against peers
                // that do the same.
                if (p.isReference() || (fileReadersOnly && p.readsMemory())) continue;
                const double slower = pairedRatio(mine, *row[i]);
                // The ratio is this column's time over the peer's, so 1.25 means the peer was
                // faster; a tie is not listed.
                if (slower <= 1) continue;
                if (!faster.empty()) faster += ", ";
                faster += std::string(p.title()) + " " + format("%.2f×", slower) + " (" +
                          formatSeconds(row[i]->median) + ")";
            }
            if (faster.empty()) return;
            if (!line.empty()) line += "; ";
            line += std::string(table.peers[static_cast<std::size_t>(self)]->title()) + " (" +
                    formatSeconds(mine.median) + ") is slower than " + faster;
        };
        against(memory, false);
        against(file, true);
        against(large, false);
        if (line.empty()) continue;
        std::fprintf(out, "- **%s**: %s\n", rowLabel(q).c_str(), line.c_str());
        any = true;
    }
    if (!any) std::fprintf(out, "- nowhere\n");
}

void printMemoryTable(std::FILE* out, const MemoryTable& table, const std::vector<Query>& queries) {
    auto mib = [](long kib) { return format("%.1f", static_cast<double>(kib) / 1024.0); };
    printHeader(out, table.peers);
    for (Query q : queries) {
        const auto& row = table.kib[static_cast<std::size_t>(number(q) - 1)];
        std::fprintf(out, "| %s |", rowLabel(q).c_str());
        // A zero means no measurement was recorded, so it prints as a dash rather than as 0.0 MiB.
        for (long k : row)
            std::fprintf(out, " %s |", k > 0 ? mib(k).c_str() : "—");
        std::fprintf(out, "\n");
    }
    std::fprintf(
        out,
        "\nBaselines: the program doing nothing %s MiB; with the document loaded %s MiB.\n",
        mib(table.idleKib).c_str(),
        mib(table.loadedKib).c_str());
}

}  // namespace compare
