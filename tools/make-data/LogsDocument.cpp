// The logs shape: an application's structured log as one JSON array, one
// record per line, as log shippers export a time range. Messages carry the
// escapes real logs are full of: quoted values, Windows paths, SQL over
// several lines, terminal colour codes; some records are written as PHP's
// json_encode does by default (every non-ASCII character and "/" escaped).
#include <string>
#include <vector>

#include "CivilTime.h"
#include "RandomText.h"
#include "ShapeDocuments.h"

namespace makedata {

namespace {

// Renders log records one at a time, each from a Random seeded by its index and the seed, so a
// record does not depend on the ones before it. writeLogsDocument opens the array and gives
// writeRecords a callback that fills a string through writeLogRecord. That function writes the
// fields in a fixed order, and its helpers draw from the same generator by reference, so moving a
// draw changes the rest of the record. The message text is kept, because an error's stack trace
// quotes it again.
constexpr std::uint64_t LOG_STREAM = 9;
constexpr long long FIRST_LOG_TIME = 1772352000;  // 2026-03-01 08:00:00 UTC
// Four records a second. It must not be smaller than the jitter range in writeLogRecord, or
// timestamps could run backwards.
constexpr long long MILLISECONDS_PER_RECORD = 250;

// Repeated entries are weights: five of the eight are INFO, and one is ERROR.
const char* const LEVELS[] = {"DEBUG", "INFO", "INFO", "INFO", "INFO", "INFO", "WARN", "ERROR"};
const char* const LOGGERS[] = {
    "com.example.orders.OrderService",
    "com.example.orders.web.OrderController",
    "com.example.payments.StripeClient",
    "org.hibernate.SQL",
    "org.springframework.web.servlet.DispatcherServlet",
    "Microsoft.AspNetCore.Hosting.Diagnostics",
    "Orders.Api.Controllers.OrderController",
    "app.worker.tasks",
    "uvicorn.access",
    "kafka.consumer.Fetcher",
};
// Index 0 is the one complete name; threadName adds a number to the others. An entry put before
// "main" would break that.
const char* const THREADS[] = {
    "main",
    "http-nio-8080-exec-",
    "scheduler-",
    "ForkJoinPool.commonPool-worker-",
    "kafka-consumer-",
};
const char* const USERS[] = {"alice", "bob", "jürgen", "zoë", "o'brien", "李娜", "admin", "svc-batch"};
// The "{id}" parts are written as they stand; message() puts no number in their place.
const char* const PATHS[] = {
    "/api/v2/orders",
    "/api/v2/orders/{id}/items",
    "/api/v2/customers/{id}",
    "/health",
    "/api/v2/payments/{id}/capture",
    "/api/v2/search?q=caf%C3%A9&page=2",
};
const char* const METHODS[] = {"GET", "GET", "GET", "POST", "PUT", "DELETE"};
// Weighted by repetition as well: four of the fourteen entries are 200.
const unsigned STATUSES[] = {200, 200, 200, 200, 201, 204, 304, 400, 401, 404, 409, 500, 502, 503};
const char* const HOSTS[] = {"orders-api-0", "orders-api-1", "orders-api-2", "orders-worker-0", "WIN-SRV-07"};

// The names of a context object: scalars and the objects nested in them,
// told apart so that no object repeats a name.
const char* const CONTEXT_SCALARS[] = {
    "user",
    "tenant",
    "ip",
    "retry",
    "elapsed_ms",
    "cached",
    "trace_id",
    "file",
    "locale",
    "sampled",
    "flags",
    "note",
};
const char* const CONTEXT_OBJECTS[] = {"request", "session", "order", "headers", "span", "db"};

// A frame ends where its line number belongs; stackTrace adds the number and the closing
// parenthesis.
const char* const JAVA_FRAMES[] = {
    "com.example.orders.OrderService.placeOrder(OrderService.java:",
    "com.example.orders.web.OrderController.create(OrderController.java:",
    "org.springframework.web.servlet.FrameworkServlet.service(FrameworkServlet.java:",
    "jdk.internal.reflect.GeneratedMethodAccessor41.invoke(Unknown Source:",
    "org.hibernate.engine.jdbc.spi.SqlExceptionHelper.convert(SqlExceptionHelper.java:",
    "java.base/java.lang.Thread.run(Thread.java:",
};
// Here the number ends the frame, so stackTrace adds nothing after it.
const char* const DOTNET_FRAMES[] = {
    "Orders.Api.Controllers.OrderController.Get(Int32 id) in C:\\src\\Orders\\Api\\Controllers\\"
    "OrderController.cs:line ",
    "Orders.Data.OrderRepository.FindAsync(Int32 id) in C:\\src\\Orders\\Data\\OrderRepository.cs:line ",
    "Microsoft.EntityFrameworkCore.Query.Internal.SingleQueryingEnumerable`1.Enumerator.MoveNext() in "
    "D:\\a\\_work\\1\\s\\src\\EFCore\\Query.cs:line ",
};
const char* const PYTHON_FILES[] = {
    "/srv/app/worker/tasks.py",
    "/srv/app/.venv/lib/python3.11/site-packages/celery/app/trace.py",
    "C:\\Users\\svc-batch\\app\\worker\\export.py",
};

std::string threadName(Random& r) {
    const unsigned which = r.below(countOf(THREADS));
    std::string name = THREADS[which];
    // Gives names such as "scheduler-7", while "main" stays bare and takes no second draw.
    if (which != 0) name += std::to_string(r.between(1, 32));
    return name;
}

std::string ipText(Random& r) {
    std::string text = "10";
    for (int i = 0; i < 3; ++i)
        text += '.' + std::to_string(r.below(256));
    return text;
}

// A message with the escapes of its kind; `id` stands for the record's
// order or customer.
std::string message(Random& r, unsigned long long id) {
    const std::string number = std::to_string(id);
    // Cases 0 to 14 are spelled out and 15 falls to the default, so the batch message is one
    // choice among sixteen.
    switch (r.below(16)) {
        case 0: {
            // Drawn before the return because the operands of + have no fixed evaluation order,
            // and ipText draws from the same generator.
            const std::string user = r.pick(USERS);
            return "User \"" + user + "\" logged in from " + ipText(r);
        }
        case 1: return "Loaded configuration from C:\\ProgramData\\Orders\\appsettings.Production.json";
        case 2: return "Cache miss for key \"order:" + number + "\"; falling back to the database";
        case 3: {
            const unsigned attempt = r.between(1, 5);
            return "Retrying request (attempt " + std::to_string(attempt) +
                   "/5):\n\tPOST https://payments.example.com/v1/charges\n\tIdempotency-Key: " +
                   hexText(r, 16);
        }
        case 4:
            return "Slow query (" + std::to_string(r.between(500, 9000)) +
                   " ms):\n\tSELECT o.id, o.status FROM orders o\n\tWHERE o.customer_id = ? AND o.status IN "
                   "('new', 'paid')\n\tparams: [" +
                   number + "]";
        // The text starts with two backslashes, which the Writer doubles to four in the file.
        case 5: return "Wrote report to \\\\fileserver\\reports\\2026\\03\\daily-" + number + ".csv";
        case 6: return "\x1b[32mOK\x1b[0m health check passed";
        case 7: return "\x1b[1;31mFAILED\x1b[0m\tcheck \"disk\"\tfree=2%";
        case 8: return "Benutzer „Jürgen“ hat Bestellung " + number + " storniert";
        case 9: return "注文 " + number + " を処理しました";
        case 10: return "Файл не найден: C:\\Users\\Ольга\\Documents\\отчёт.docx";
        // The text holds a real backslash followed by "u00e9". The Writer doubles the backslash,
        // so a parser must return these six characters and not an accented letter.
        case 11: return "Rejected header value \"caf\\u00e9\": literal backslash-u sequences are not decoded";
        case 12: return "Order " + number + " shipped \xE2\x9C\x85 \xF0\x9F\x93\xA6";
        case 13:
            // The literal is split after \x0c because a hexadecimal escape takes in all hex digits
            // that follow; joined, "01" would become part of it.
            return "Form feed in upload name: \"scan\x0c"
                   "01.pdf\", bell \x07 stripped";
        case 14: {
            const unsigned method = r.below(countOf(METHODS));
            return std::string(METHODS[method]) + " " + r.pick(PATHS) + " completed";
        }
        default: return "Processed batch " + number + " of events";
    }
}

// `which` is a position in CONTEXT_SCALARS, and the cases follow that order. A name inserted in
// the middle shifts the later values to the wrong names, and one added at the end gets the text of
// "note" until it has a case.
void writeContextScalar(Writer& w, Random& r, unsigned which) {
    w.key(CONTEXT_SCALARS[which]);
    switch (which) {
        case 0: w.string(r.pick(USERS)); break;
        case 1: w.string(r.oneIn(2) ? "acme-gmbh" : "globex"); break;
        case 2: w.string(ipText(r)); break;
        case 3: w.integer(r.below(6)); break;
        // Scaled by 1000: from 0.000 to 4999.999.
        case 4: w.real(r.below(5000000), 3); break;
        case 5: w.boolean(r.oneIn(2)); break;
        case 6: w.string(hexText(r, 32)); break;
        case 7: w.string("C:\\inetpub\\uploads\\" + hexText(r, 8) + ".tmp"); break;
        case 8: w.string(r.oneIn(2) ? "de-DE" : "ja-JP"); break;
        case 9: w.null(); break;
        case 10: {
            w.beginArray();
            // A count of 0 is possible and gives an empty array.
            const unsigned count = r.below(4);
            for (unsigned i = 0; i < count; ++i)
                w.string("flag-" + std::to_string(r.below(40)));
            w.endArray();
            break;
        }
        default: w.string("line one\nline two\twith a tab"); break;
    }
}

// An object `depth` levels deep (0: empty): a few scalars, and below them
// one or two objects of the next level down.
void writeContext(Writer& w, Random& r, unsigned depth) {
    w.beginObject();
    if (depth > 0) {
        for (unsigned which : distinctIndices(r, countOf(CONTEXT_SCALARS), r.between(1, 4)))
            writeContextScalar(w, r, which);
        // The recursion stops at depth 1, so an empty object comes only from a first call with
        // depth 0.
        if (depth > 1) {
            for (unsigned which : distinctIndices(r, countOf(CONTEXT_OBJECTS), r.between(1, 2))) {
                // Object names come from a list of their own, so they cannot clash with the
                // scalars just written.
                w.key(CONTEXT_OBJECTS[which]);
                writeContext(w, r, depth - 1);
            }
        }
    }
    w.endObject();
}

std::string stackTrace(Random& r, const std::string& what) {
    std::string trace;
    // The number of frames is drawn before the kind of trace, so all three kinds share the range 5
    // to 40.
    const unsigned frames = r.between(5, 40);
    switch (r.below(3)) {
        case 0:
            trace = "java.lang.IllegalStateException: " + what;
            for (unsigned i = 0; i < frames; ++i) {
                trace += "\n\tat ";
                trace += r.pick(JAVA_FRAMES);
                trace += std::to_string(r.between(20, 900)) + ")";
            }
            trace +=
                "\nCaused by: java.sql.SQLTransientConnectionException: HikariPool-1 - Connection is not "
                "available, request timed out after 30000ms.";
            break;
        case 1:
            trace = "System.InvalidOperationException: " + what;
            for (unsigned i = 0; i < frames; ++i) {
                trace += "\n   at ";
                trace += r.pick(DOTNET_FRAMES);
                trace += std::to_string(r.between(20, 900));
            }
            break;
        default:
            // Python prints the exception after the frames, so `what` goes last here, while the
            // other two kinds start with it.
            trace = "Traceback (most recent call last):";
            for (unsigned i = 0; i < frames; ++i) {
                // The path is drawn in a statement of its own, so that it comes before the line
                // number whatever order the compiler gives the operands below.
                const std::string file = r.pick(PYTHON_FILES);
                trace +=
                    "\n  File \"" + file + "\", line " + std::to_string(r.between(1, 600)) + ", in run\n    ";
                trace += r.oneIn(2) ? "return self.run(*args, **kwargs)"
                                    : "raise ValueError(f\"bad row {row!r}\")";
            }
            trace += "\nValueError: " + what;
            break;
    }
    return trace;
}

void writeLogRecord(Writer& w, unsigned long long index, std::uint64_t seed) {
    Random r(seedFor(LOG_STREAM, 0, index, seed));
    // About one record in five. The choice reaches only the message and the stack trace; the other
    // strings are written with the minimal escapes.
    const unsigned escapes = r.oneIn(5) ? ESCAPE_NON_ASCII : ESCAPE_MINIMAL;
    // The jitter stays below the 250 ms step, so timestamps rise from record to record. Index 5
    // with a jitter of 100 gives 1350, that is one second and 350 milliseconds after the start.
    const long long millis = static_cast<long long>(index) * MILLISECONDS_PER_RECORD + r.below(250);
    // A std::string, so that the comparison with "ERROR" below compares text and not pointers.
    const std::string level = r.pick(LEVELS);
    w.beginObject();
    w.field("timestamp", isoTime(FIRST_LOG_TIME + millis / 1000, static_cast<unsigned>(millis % 1000)));
    w.field("level", level);
    w.field("logger", r.pick(LOGGERS));
    w.field("thread", threadName(r));
    w.field("host", r.pick(HOSTS));
    // The number has six digits, 100000 to 999999, and is drawn before message() makes its own
    // draws.
    const std::string text = message(r, 100000 + r.below(900000));
    w.key("message");
    w.string(text, escapes);
    w.field("request_id", hexText(r, 32));
    w.key("duration_ms");
    if (r.oneIn(6)) {
        w.null();
    } else {
        // Microseconds: mostly fast requests, now and then a slow one.
        const unsigned limit = r.oneIn(10) ? 30000000 : 250000;
        // Three decimals turn microseconds into milliseconds: 5007 is written as 5.007. The limits
        // stand for 250 ms and 30 seconds.
        w.real(r.below(limit), 3);
    }
    w.key("status");
    if (r.oneIn(4)) {
        w.null();
    } else {
        w.integer(r.pick(STATUSES));
    }
    w.key("context");
    // Depth 0 to 4. With up to two nested objects per level, a context has at most 1 + 2 + 4 + 8 =
    // 15 objects.
    writeContext(w, r, r.below(5));
    // The second draw happens only for errors, so about one record in sixteen has a trace. The
    // field is left out otherwise, not set to null.
    if (level == "ERROR" && r.oneIn(2)) {
        w.key("stack_trace");
        // The line breaks of the trace become \n escapes, so even a long trace keeps the record on
        // one line.
        w.string(stackTrace(r, text), escapes);
    }
    w.endObject();
}

}  // namespace

unsigned long long writeLogsDocument(unsigned long long targetBytes, std::uint64_t seed, std::FILE* out) {
    Output output(out);
    // Depth 1 breaks lines only between the entries of the root array.
    Writer w(output, 1);
    w.beginArray();
    writeRecords(
        w,
        output,
        targetBytes,
        3,
        [&](unsigned long long n, std::string& text) {
            Writer line(text, 0);
            writeLogRecord(line, n, seed);
        },
        ROOT_RECORD_SEPARATOR_BYTES);
    w.endArray();
    // Writes the last newline and flushes; total() and failed() are complete only after that.
    w.end();
    // A failed write turns the size into 0. With a null `out` nothing can fail, and the result is
    // the measured size.
    return output.failed() ? 0 : output.total();
}

}  // namespace makedata
