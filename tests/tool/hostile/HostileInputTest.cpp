// The tool on inputs that are not quiet regular files: FIFOs and devices,
// a mapped file truncated while it is read, input larger than memory and a
// value larger than any buffer. Each case runs the tool as a child process
// under a deadline, so that a hang fails the test instead of stopping it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#ifndef PULLJSON_TOOL
#error "PULLJSON_TOOL is the path of the pulljson binary, set in CMake"
#endif
#ifndef PULLJSON_HOSTILE_DIR
#error "PULLJSON_HOSTILE_DIR is a directory for the files the tests make"
#endif

// AddressSanitizer reserves terabytes of address space and a shadow of the
// heap: the tests of memory limits mean nothing under it.
#if defined(__SANITIZE_ADDRESS__)
#define HOSTILE_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOSTILE_UNDER_ASAN 1
#endif
#endif

namespace {

constexpr int DEADLINE_SECONDS = 60;

struct ToolRun {
    bool finished = false;  // false: killed at the deadline
    int status = -1;        // the exit status, when it exited
    int signal = 0;         // the signal that ended it, 0 when none did
    std::string out;        // standard output (only its tail when not kept)
    unsigned long long outSize = 0;
    std::string err;
    // The tool's peak resident size as /proc last showed it while output
    // arrived. Not ru_maxrss: that also counts the test's own pages, which
    // the child had between fork and exec.
    long peakResidentKiB = 0;
};

struct RunOptions {
    int stdinFd = -1;                          // the tool's standard input; /dev/null when -1
    bool mergeErrors = false;                  // standard error into the standard output pipe
    bool keepOutput = true;                    // else only its size and last bytes
    unsigned long long addressSpaceLimit = 0;  // RLIMIT_AS, 0 for none
    std::function<void()> afterFirstLine;      // once a line of output has arrived
};

// A writer process; returns its pid. It exits when `write` returns or when
// its reader goes away (SIGPIPE).
pid_t startWriter(const std::function<void()>& write) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGPIPE, SIG_DFL);
        write();
        _exit(0);
    }
    return pid;
}

void stopWriter(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// VmHWM of the running process `pid`, 0 when it cannot be read.
long peakResidentKiB(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return 0;
    long kib = 0;
    char line[256];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    }
    std::fclose(file);
    return kib;
}

ToolRun runTool(const std::vector<std::string>& args, const RunOptions& options = {}) {
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) std::abort();
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = options.stdinFd >= 0 ? options.stdinFd : open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out[1], 1);
        dup2(options.mergeErrors ? out[1] : err[1], 2);
        close(out[0]);
        close(err[0]);
        if (options.addressSpaceLimit != 0) {
            const rlimit limit{options.addressSpaceLimit, options.addressSpaceLimit};
            setrlimit(RLIMIT_AS, &limit);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(PULLJSON_TOOL));
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(PULLJSON_TOOL, argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    ToolRun run;
    bool firstLineSeen = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(DEADLINE_SECONDS);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    char block[65536];
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = read(fds[i].fd, block, sizeof block);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
                continue;
            }
            if (i == 1) {
                run.err.append(block, static_cast<std::size_t>(n));
                continue;
            }
            run.outSize += static_cast<unsigned long long>(n);
            const long peak = peakResidentKiB(pid);
            if (peak > run.peakResidentKiB) run.peakResidentKiB = peak;
            run.out.append(block, static_cast<std::size_t>(n));
            if (!options.keepOutput && run.out.size() > 64) run.out.erase(0, run.out.size() - 64);
            if (!firstLineSeen && std::memchr(block, '\n', static_cast<std::size_t>(n)) != nullptr) {
                firstLineSeen = true;
                if (options.afterFirstLine) options.afterFirstLine();
            }
        }
    }
    for (pollfd& fd : fds) {
        if (fd.fd >= 0) close(fd.fd);
    }
    if (open > 0) kill(pid, SIGKILL);  // the deadline passed
    int status = 0;
    waitpid(pid, &status, 0);
    run.finished = open == 0;
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    return run;
}

std::string describe(const ToolRun& run) {
    return "finished " + std::to_string(run.finished) + ", status " + std::to_string(run.status) +
           ", signal " + std::to_string(run.signal) + "\n--- standard output:\n" + run.out +
           "--- standard error:\n" + run.err;
}

void writeFile(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
    std::fclose(file);
}

class HostileInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = std::string(PULLJSON_HOSTILE_DIR) + "/hostile-XXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr) << std::strerror(errno);
        dir_ = pattern;
    }
    void TearDown() override {
        for (const std::string& file : made_)
            unlink(file.c_str());
        rmdir(dir_.c_str());
    }
    std::string path(const char* name) {
        made_.push_back(dir_ + "/" + name);
        return made_.back();
    }

    std::string dir_;
    std::vector<std::string> made_;
};

// The arguments of a case, with @INPUT@ for the input's path.
std::vector<std::string> withInput(const std::vector<std::string>& args, const std::string& input) {
    std::vector<std::string> resolved;
    for (const std::string& arg : args)
        resolved.push_back(arg == "@INPUT@" ? input : arg);
    return resolved;
}

// --- A broken document through a FIFO -------------------------------------

struct FifoCase {
    std::vector<std::string> args;
    std::string document;
};

// Past the file source's 64 KiB blocks, with the error on the last line.
std::string manyLines() {
    std::string text = "[\n";
    for (int i = 0; i < 40000; ++i)
        text += "  \"\xC3\xA9\",\n";
    return text + "  \"x\" x]\n";
}

// Each command from each source that reads a FIFO, on documents broken on
// a later line: the FIFO run must give what the same bytes in a regular
// file give, the error's line and column included.
const FifoCase FIFO_CASES[] = {
    {{"nodes", "--source", "file", "@INPUT@"}, manyLines()},
    {{"nodes", "--source", "file", "@INPUT@"}, "{\n  \"id\": 7,\n  \"name\": \"Bro\\qken\"\n}\n"},
    {{"nodes", "--source", "memory", "@INPUT@"}, "[1,\n 2,\n\n   tru ]\n"},
    {{"nodes", "--source", "file", "--capacity", "4096", "@INPUT@"},
     "[\"\xC3\xA9t\xC3\xA9\",\n \"\xE2\x82\xAC\" nul]"},
    {{"find", "--source", "file", "@INPUT@", "id"}, "[\n  {\"id\": 1},\n  {\"id\": tru }\n]\n"},
    {{"find", "--lines", "@INPUT@", "id"}, "{\"id\": 1}\n{\"id\": 2}\n{\"id\": \"cut\n"},
    {{"get", "--source", "file", "@INPUT@", ".id"}, "{\n\"a\": 1,\n\"id\": [1, 2,, 3]}"},
    {{"get", "--source", "memory", "--lines", "@INPUT@", ".id"}, "{\"id\": 1}\n\n  {\"id\": 2,, \"b\": 3}\n"},
};

TEST_F(HostileInputTest, ABrokenDocumentThroughAFifoGivesTheTruePlace) {
    for (const FifoCase& c : FIFO_CASES) {
        const std::string file = path("document.json");
        writeFile(file, c.document);
        const ToolRun expected = runTool(withInput(c.args, file));
        // Every case stops on an error, and a regular file is located.
        ASSERT_TRUE(expected.status == 1 && expected.err.find("(line ") != std::string::npos)
            << c.document.substr(0, 80) << "\n"
            << describe(expected);

        const std::string fifo = path("fifo");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
        const std::string document = c.document;
        const pid_t writer = startWriter([&] {
            const int fd = open(fifo.c_str(), O_WRONLY);
            if (fd >= 0) writeAll(fd, document.data(), document.size());
        });
        const ToolRun run = runTool(withInput(c.args, fifo));
        stopWriter(writer);
        unlink(fifo.c_str());
        EXPECT_TRUE(run.finished) << c.document.substr(0, 80);
        EXPECT_EQ(run.status, expected.status) << c.document.substr(0, 80) << "\n" << describe(run);
        EXPECT_EQ(run.out, expected.out) << c.document.substr(0, 80);
        EXPECT_EQ(run.err, expected.err) << c.document.substr(0, 80);
    }
}

// The output before an error reaches its reader before the error does,
// when both go to the same place.
TEST_F(HostileInputTest, OutputComesBeforeTheErrorThatEndsIt) {
    const std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    const pid_t writer = startWriter([&] {
        const int fd = open(fifo.c_str(), O_WRONLY);
        const char document[] = "[1,\n2, x]";
        if (fd >= 0) writeAll(fd, document, sizeof document - 1);
    });
    RunOptions options;
    options.mergeErrors = true;
    const ToolRun run = runTool({"nodes", "--source", "file", fifo}, options);
    stopWriter(writer);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 1);
    const std::size_t error = run.out.find("pulljson: ");
    ASSERT_NE(error, std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("{\"end\":"), run.out.rfind('{', error)) << run.out;
    EXPECT_EQ(run.out.substr(error), "pulljson: error 24: Invalid character at byte 7 (line 2, column 4)\n")
        << run.out;
}

// --- Devices ----------------------------------------------------------------

TEST_F(HostileInputTest, MappingTakesRegularFilesOnly) {
    const std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    for (const std::string& input : {fifo, std::string("/dev/urandom"), std::string("/dev/zero")}) {
        const ToolRun run = runTool({"nodes", "--source", "mmap", input});
        EXPECT_TRUE(run.finished) << input;
        EXPECT_EQ(run.status, 2) << input;
        EXPECT_EQ(run.out, "") << input;
        EXPECT_EQ(run.err, "pulljson: cannot map " + input + ": not a regular file (try --source file)\n");
    }
}

// The memory source's document ends at its first NUL byte, so /dev/zero is
// an empty document, read no further than its first block.
TEST_F(HostileInputTest, TheMemorySourceStopsAtTheFirstNul) {
    struct Case {
        std::vector<std::string> args;
        const char* out;
    };
    const Case cases[] = {
        {{"nodes", "/dev/zero"}, "{\"end\":\"END_DOCUMENT\",\"error\":0,\"position\":0}\n"},
        {{"find", "/dev/zero", "id"}, ""},
        {{"get", "/dev/zero", ".id"}, ".id\t<no result>\n"},
    };
    for (const Case& c : cases) {
        const ToolRun run = runTool(c.args);
        EXPECT_TRUE(run.finished) << c.args[0];
        EXPECT_EQ(run.status, 0) << describe(run);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
    }
}

// Endless input with no NUL in it, more than the memory allowed: a message
// that points at the source that streams, and status 2, never an abort.
TEST_F(HostileInputTest, InputLargerThanMemoryIsAUsageError) {
#ifdef HOSTILE_UNDER_ASAN
    GTEST_SKIP() << "an address-space limit cannot hold under AddressSanitizer";
#endif
    int feed[2];
    ASSERT_EQ(pipe(feed), 0);
    const pid_t writer = startWriter([&] {
        close(feed[0]);
        std::string block(65536, ' ');
        while (writeAll(feed[1], block.data(), block.size())) {
        }
    });
    close(feed[1]);
    RunOptions options;
    options.stdinFd = feed[0];
    options.addressSpaceLimit = 256ULL << 20;
    const ToolRun run = runTool({"nodes", "-"}, options);
    close(feed[0]);
    stopWriter(writer);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.signal, 0) << describe(run);
    EXPECT_EQ(run.status, 2) << describe(run);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(
        run.err,
        "pulljson: cannot load standard input: out of memory (--source file reads it in constant memory)\n");
}

// --- A mapped file truncated while it is read -------------------------------

// Many small values, far more than the output pipe and the tool's own
// buffer hold: after the first line of output the tool is still near the
// start, and it waits on the pipe until the test reads on. The truncation
// then lands ahead of the reader, deterministically.
std::string manyValues(bool lines) {
    std::string text = lines ? "" : "[";
    for (int i = 0; i < 400000; ++i) {
        if (!lines && i > 0) text += ',';
        text += "{\"id\":" + std::to_string(i) + "}";
        if (lines) text += '\n';
    }
    if (!lines) text += "]";
    return text;
}

TEST_F(HostileInputTest, AMappedFileThatShrinksEndsInAnError) {
    struct Case {
        std::vector<std::string> args;
        bool lines;
        double keep;  // the share of the file left by the truncation
    };
    const Case cases[] = {
        {{"nodes", "--source", "mmap", "@INPUT@"}, false, 0.0},
        {{"nodes", "--source", "mmap", "--capacity", "4096", "@INPUT@"}, false, 0.5},
        {{"find", "--source", "mmap", "@INPUT@", "id"}, false, 0.0},
        {{"find", "--source", "mmap", "--lines", "@INPUT@", "id"}, true, 0.3},
        {{"get", "--source", "mmap", "--lines", "@INPUT@", ".id"}, true, 0.0},
    };
    const std::string file = path("shrinking.json");
    for (const Case& c : cases) {
        const std::string text = manyValues(c.lines);
        writeFile(file, text);
        // Not at a page boundary: the page that holds the new end reads as
        // zeros past it, the pages after it fault.
        const off_t kept = static_cast<off_t>(static_cast<double>(text.size()) * c.keep) / 4096 * 4096 + 100;
        RunOptions options;
        options.keepOutput = false;
        options.afterFirstLine = [&] { ASSERT_EQ(truncate(file.c_str(), c.keep == 0.0 ? 0 : kept), 0); };
        const ToolRun run = runTool(withInput(c.args, file), options);
        EXPECT_TRUE(run.finished) << c.args[0];
        EXPECT_EQ(run.signal, 0) << c.args[0] << " " << describe(run);
        EXPECT_EQ(run.status, 2) << c.args[0] << " " << describe(run);
        EXPECT_EQ(run.err, "pulljson: cannot read " + file + ": the file changed while it was read\n")
            << c.args[0];
    }
}

// --- A value larger than any buffer ----------------------------------------

// A path of many steps is refused as a usage error before any reading (a
// request built step by step on the stack overflowed it at 30,000 steps);
// many names or indices, all missing, are answered in one pass.
TEST_F(HostileInputTest, ManyStepsAndManyPathsAreHandled) {
    const std::string file = path("paths.json");
    writeFile(file, "{\"a\":[0,1,2],\"b\":{\"c\":1}}");
    std::string deep;
    for (int i = 0; i < 30000; ++i)
        deep += "[0]";
    const ToolRun refused = runTool({"get", file, deep});
    ASSERT_TRUE(refused.finished);
    EXPECT_EQ(refused.signal, 0) << describe(refused);
    EXPECT_EQ(refused.status, 2) << describe(refused);
    EXPECT_NE(refused.err.find("at 3000: more steps than JSON_MAX_DEPTH"), std::string::npos) << refused.err;
    std::vector<std::string> args = {"get", file};
    for (int i = 0; i < 20000; ++i)
        args.push_back(i % 2 == 0 ? ".m" + std::to_string(i) : ".a[" + std::to_string(i) + "]");
    args.push_back(".b.c");
    const ToolRun many = runTool(args);
    ASSERT_TRUE(many.finished);
    EXPECT_EQ(many.status, 0) << describe(many);
    EXPECT_EQ(many.out.substr(many.out.size() - 7), ".b.c\t1\n");
}

// find and get write a long string, and a long array, out as it streams:
// through a pipe, a value of 50 MB leaves the peak resident size at the
// program's own few MiB (a value held whole would need 50 MB and more).
TEST_F(HostileInputTest, FindAndGetStreamALongValue) {
#ifdef HOSTILE_UNDER_ASAN
    GTEST_SKIP() << "AddressSanitizer's shadow memory dwarfs the bound";
#endif
    constexpr unsigned long long VALUE_SIZE = 50ULL << 20;
    constexpr long BOUND_KIB = 8 * 1024;
    // The document {"id":VALUE}, VALUE its opening, units up to VALUE_SIZE
    // bytes and its closing; the value's compact text is the same bytes.
    const std::string string = "\"";
    const std::string element = "\"" + std::string(61, 'a') + "\",";
    struct Case {
        std::vector<std::string> args;
        std::string prefix;  // of the line, before the value
        std::string opening;
        std::string unit;  // 65536 is a multiple of its size
        std::string closing;
    };
    const Case cases[] = {
        {{"find", "--source", "file", "-", "id"}, "", string, "a", string},
        {{"get", "--source", "file", "-", ".id"}, ".id\t", string, "a", string},
        {{"get", "--source", "file", "-", ".*"}, ".id\t", string, "a", string},
        {{"find", "--source", "file", "-", "id"}, "", "[", element, "1]"},
        {{"get", "--source", "file", "-", ".id"}, ".id\t", "[", element, "1]"},
    };
    for (const Case& c : cases) {
        int feed[2];
        ASSERT_EQ(pipe(feed), 0);
        const pid_t writer = startWriter([&] {
            close(feed[0]);
            std::string block;
            while (block.size() < 65536)
                block += c.unit;
            const std::string opening = "{\"id\":" + c.opening;
            const std::string closing = c.closing + "}";
            writeAll(feed[1], opening.data(), opening.size());
            for (unsigned long long sent = 0; sent < VALUE_SIZE; sent += block.size()) {
                if (!writeAll(feed[1], block.data(), block.size())) return;
            }
            writeAll(feed[1], closing.data(), closing.size());
        });
        close(feed[1]);
        RunOptions options;
        options.stdinFd = feed[0];
        options.keepOutput = false;
        const ToolRun run = runTool(c.args, options);
        close(feed[0]);
        stopWriter(writer);
        ASSERT_TRUE(run.finished) << c.args[0];
        EXPECT_EQ(run.status, 0) << describe(run);
        EXPECT_EQ(run.outSize, c.prefix.size() + c.opening.size() + VALUE_SIZE + c.closing.size() + 1)
            << c.args[0] << " " << c.opening;
        const std::string tail = c.unit.substr(c.unit.size() - 1) + c.closing + "\n";
        ASSERT_GE(run.out.size(), tail.size());
        EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail) << c.args[0] << " " << c.opening;
        EXPECT_GT(run.peakResidentKiB, 0) << c.args[0];
        EXPECT_LT(run.peakResidentKiB, BOUND_KIB) << c.args[0] << " " << c.opening;
    }
}

}  // namespace
