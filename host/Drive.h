// The live driver (--drive): script commands from a stream as they come, one JSON answer each.
#pragma once

#include <cstdio>
#include <iosfwd>

namespace kw {

class Executor;
struct Options;

bool driving(const Options& o);
// Runs until the stream ends, a `quit` or the end of the game's run loop; returns the exit status.
int drive(Executor& ex, std::istream& in, std::FILE* out);

}  // namespace kw
