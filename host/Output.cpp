/*
 * Checks that the folder of a path to be written exists, and places other files beside the trace
 * file through one remembered folder.
 */
#include "Output.h"

#include <filesystem>

namespace kw {

namespace fs = std::filesystem;

namespace {
std::string g_outputFolder;
}  // namespace

std::string checkOutputFolder(const std::string& path) {
    fs::path folder = fs::path(path).parent_path();
    if (folder.empty()) return "";
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return "";
    if (fs::exists(folder, ec)) return "cannot write " + path + ": " + folder.string() + " is not a folder";
    return "cannot write " + path + ": the folder " + folder.string() + " does not exist";
}

void setOutputFolderFrom(const std::string& tracePath) {
    // "out/run.txt" keeps "out", so besideOutput("a.png") then gives a.png inside it; a bare name,
    // "-" or no path leaves the current folder.
    g_outputFolder = (tracePath.empty() || tracePath == "-") ? std::string() : fs::path(tracePath).parent_path().string();
}

std::string besideOutput(const std::string& name) {
    return g_outputFolder.empty() ? name : (fs::path(g_outputFolder) / name).string();
}

}  // namespace kw
