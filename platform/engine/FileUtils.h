// Files: an asset root with search paths for reading, and the writable directory.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

class FileUtils {
public:
    static FileUtils* getInstance();

    // Asset lookup: relative names are tried under each search path in order (never the
    // current folder); absolute names as given. Search paths and the writable path are made
    // absolute when set, so what they name never depends on a later change of folder, and a
    // path inside the writable folder is never looked up among the assets.
    void setSearchPaths(const std::vector<std::string>& paths);
    void addSearchPath(const std::string& path, bool front = false);
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }
    // The full path of an existing file, or "" when no search path holds it. A relative name
    // found once is not looked for again (a frame that swaps nine skeletons asked the disk
    // dozens of times) until the search paths change or this process writes, renames or
    // removes a file; a name not found is looked for every time.
    std::string fullPathForFilename(const std::string& name) const;
    bool isFileExist(const std::string& name) const { return !fullPathForFilename(name).empty(); }
    static bool isAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }
    long getFileSize(const std::string& name) const;  // -1 when missing
    std::string getStringFromFile(const std::string& name) const;  // "" when missing
    std::vector<uint8_t> getDataFromFile(const std::string& name) const;
    // The whole file into `out`. False when it is missing or cannot be read, with the reason in
    // `why` as the system gives it ("No such file or directory", "Permission denied", "Is a
    // directory"). Out of descriptors ("Too many open files"), the open is tried again for a
    // while before it fails: a burst of transfers must not make an asset fail to load.
    bool readFile(const std::string& name, std::string& out, std::string* why = nullptr) const;

    // The writable directory; its path always ends with a separator.
    std::string getWritablePath() const;
    void setWritablePath(const std::string& path);

    // Writes through a temporary file of a unique name beside `path` ("<name>.tmp-" and six
    // characters) that is flushed and renamed into place, so a crash never leaves a
    // half-written file under `path`. A folder in the way is named in the log line.
    bool writeStringToFile(const std::string& data, const std::string& path) const;
    static constexpr const char* kTemporarySuffix = ".tmp-";
    // Whether a write also waits for the disk (on by default). Off only for files that die with
    // the process, such as a run's throw-away data folder, where the wait buys nothing.
    void setDurableWrites(bool durable) { durable_ = durable; }
    // Removes the temporary files an interrupted write to `path` left behind.
    void removeTemporaryFilesOf(const std::string& path) const;
    bool writeDataToFile(const std::vector<uint8_t>& data, const std::string& path) const;
    bool isDirectoryExist(const std::string& path) const;
    bool createDirectory(const std::string& path) const;  // with missing parents
    bool removeDirectory(const std::string& path) const;  // with its content
    bool removeFile(const std::string& path) const;
    bool renameFile(const std::string& from, const std::string& to) const;
    std::vector<std::string> listFiles(const std::string& dir) const;

private:
    // About a second and a half in all, in growing steps.
    static constexpr int kOpenRetries = 50;

    void forgetFound() const;

    std::vector<std::string> searchPaths_;
    mutable std::mutex foundMutex_;  // the network thread writes files too
    mutable std::unordered_map<std::string, std::string> found_;
    std::string writable_;
    bool durable_ = true;
};

}  // namespace eng
