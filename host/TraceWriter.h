// Writes the trace: every line the engine emits, one JSON object a line, to a file or to
// standard output, plus the runner's own scene events.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace kw {

class TraceWriter {
public:
    TraceWriter() = default;
    ~TraceWriter();
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    // Opens `path` ("" for standard output) and becomes the engine's trace sink.
    // Returns "" or why the file cannot be written.
    std::string open(const std::string& path);
    // Hooks the director's scene callbacks: `replace` when a change is asked, `scene` when
    // a scene becomes the running one.
    static void traceSceneChanges();
    // Hooks the event dispatcher: a `touch` line for every phase of every touch, with what took it.
    static void traceTouches();
    // Writes `text` as `as` wherever it appears in a line: the fresh temporary data folder has
    // a new name every run, and runs of one script must give the same trace.
    void rewrite(std::string text, std::string as);
    // Detaches from the engine and closes the file.
    void close();

private:
    void write(const std::string& line);
    std::mutex mutex_;  // engine workers log from their own threads
    std::string from_, to_;
    std::FILE* out_ = nullptr;
    bool ownsFile_ = false;
};

}  // namespace kw
