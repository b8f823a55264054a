// Every input of a run written as a script in the runner's own language (--record FILE), with
// `frames N` between inputs so that a headless replay gives each input at the frame it came. It
// also keeps the last inputs in memory, for the monkey's failure report.
#pragma once

#include <array>
#include <cstdio>
#include <deque>
#include <string>

#include "engine/InputObserver.h"

namespace kw {

struct Options;

class Recorder {
public:
    static Recorder& get();

    // Starts watching the engine's input (from the current frame on); with a file, writes there
    // too. Returns "" or why the file cannot be written.
    std::string start(const std::string& path, const Options& o);
    // A script command that is an input of its own (`host ...`, `web-nav ...`), as written.
    void command(const std::string& line);
    // What reached the game from outside its inputs (`net-answer N`, `worker NAME`), at the frame
    // it did; written to the file only: it is no input the monkey reports.
    void timing(const std::string& line);
    // A note for the reader of the recording, at the current frame.
    void note(const std::string& text);
    // Writes the frames after the last input, so that a replay runs as long; closes the file.
    void finish();
    // The last `n` inputs as a script: a `frames` line up to the first, then each at its frame.
    std::string lastInputs(size_t n) const;
    size_t inputCount() const { return count_; }
    // The replay's command-line options of this run, as the recording's header names them.
    const std::string& options() const { return options_; }

    // The options a replay needs to be the same run, as a command line (secrets hidden).
    static std::string replayOptions(const Options& o);

private:
    void input(const eng::input::Event& e);
    void put(const std::string& line);
    void write(long frame, const std::string& line);
    struct Entry {
        long frame;
        std::string line;
    };
    std::FILE* file_ = nullptr;
    std::string options_;
    long base_ = 0;       // steps taken when recording began
    long lastFrame_ = 0;  // of the last input written to the file
    std::array<bool, 5> down_{};  // by finger
    size_t count_ = 0;
    std::deque<Entry> recent_;
};

}  // namespace kw
