// Where the runner's own files go: dumps, screenshots, difference pictures, failure scripts.
#pragma once

#include <string>

namespace kw {

// "" when the folder of `path` exists (the current folder for a bare name), else a message naming
// the folder: a typo in a path must not leave new folders behind, least of all at the root.
std::string checkOutputFolder(const std::string& path);

// The folder beside the run's output (the trace file's folder, else the current one) and a file
// named `name` in it.
void setOutputFolderFrom(const std::string& tracePath);
std::string besideOutput(const std::string& name);

}  // namespace kw
