// What the fuzz targets share: a scratch folder, quiet logs, the input as a string.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Ref.h"
#include "engine/Trace.h"

namespace kwfuzz {

inline std::string text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// One folder per process, so that parallel fuzz jobs do not share files.
inline const std::string& scratch() {
    static const std::string dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("kwfuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d.string() + "/";
    }();
    return dir;
}

inline void writeFile(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// Refused inputs log a line each; at thousands of runs a second that is all the output would be.
inline void quiet() { eng::setLogToStderr(false); }

}  // namespace kwfuzz
