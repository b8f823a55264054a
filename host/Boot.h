// Sets the engine up the way a device launch would, from the runner's options.
#pragma once

#include <memory>
#include <string>

namespace eng {
class Application;
}

namespace kw {

struct Options;

// The writable folder of a run: the one given, kept; or a fresh temporary one, removed.
class DataDir {
public:
    DataDir() = default;
    ~DataDir();
    DataDir(const DataDir&) = delete;
    DataDir& operator=(const DataDir&) = delete;
    // Returns "" or why the folder cannot be used.
    std::string prepare(const std::string& given);
    const std::string& path() const { return path_; }
    bool isTemporary() const { return temporary_; }

private:
    std::string path_;
    bool temporary_ = false;
};

// Seeds, files, host answers; returns "" or what is wrong with an option.
std::string configureEngine(const Options& o, const std::string& dataDir);

// Writes what an installer would have stored (--lang) into the settings store; run once the
// writable folder is set and before anything is traced.
void applyInstallerSettings(const Options& o);

// Creates the GL view and runs the first scene, through the game's application object when
// the game library provides one, else the runner's demo. Returns "" or why nothing runs.
std::string bootFirstScene(const Options& o, std::unique_ptr<eng::Application>& app);

// The scene the demo starts with.
extern const char* const kDemoFirstScene;

}  // namespace kw
