/*
 * Finds and reads asset files and replaces files on disk as a whole. Relative names go through
 * fullPathForFilename(), which tries the search paths in order and remembers hits in found_; the
 * calls that change the disk or the search paths drop that memory first. Reads end in readFile()
 * and writes in writeStringToFile(), with the byte-vector versions as thin layers over them.
 * foundMutex_ guards found_ alone, so the search paths, writable folder and durability flag should
 * be set before other threads use the object.
 */
#include "engine/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <algorithm>

#include "engine/SceneRegistry.h"
#include "engine/Trace.h"

namespace fs = std::filesystem;

namespace eng {

FileUtils* FileUtils::getInstance() {
    static FileUtils f;
    return &f;
}

static std::string withSlash(std::string p) {
    // An empty path stays empty instead of turning into "/", the root folder.
    if (!p.empty() && p.back() != '/') p.push_back('/');
    return p;
}

// Absolute from the folder the program runs in now, so it names the same folder later.
static std::string absoluteFolder(const std::string& p) {
    if (p.empty() || p[0] == '/') return withSlash(p);
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    // Run from /home/app, "../data" becomes "/home/data/". If the current folder cannot be
    // determined, the path is kept as given.
    return withSlash(ec ? p : abs.lexically_normal().string());
}

void FileUtils::forgetFound() const {
    std::lock_guard<std::mutex> lock(foundMutex_);
    // Everything is dropped, not just one name: a new file under an earlier search path can take
    // over a name remembered from a later one.
    found_.clear();
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    forgetFound();
    searchPaths_.clear();
    for (auto& p : paths) searchPaths_.push_back(absoluteFolder(p));
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    forgetFound();
    if (front)
        searchPaths_.insert(searchPaths_.begin(), absoluteFolder(path));
    else
        searchPaths_.push_back(absoluteFolder(path));
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return "";
    std::error_code ec;
    if (isAbsolutePath(name)) return fs::is_regular_file(name, ec) ? name : "";
    // No fallback to the current folder: what an asset resolves to must not depend on where
    // the program was started.
    {
        // The lock covers only the map and is released before the disk is searched, so a slow
        // lookup does not hold up other threads.
        std::lock_guard<std::mutex> lock(foundMutex_);
        if (auto it = found_.find(name); it != found_.end()) return it->second;
    }
    for (auto& sp : searchPaths_) {
        std::string p = sp + name;
        if (fs::is_regular_file(p, ec)) {
            std::lock_guard<std::mutex> lock(foundMutex_);
            found_.emplace(name, p);
            return p;
        }
    }
    return "";
}

long FileUtils::getFileSize(const std::string& name) const {
    std::string p = fullPathForFilename(name);
    if (p.empty()) return -1;
    std::error_code ec;
    auto s = fs::file_size(p, ec);
    return ec ? -1 : static_cast<long>(s);
}

std::string FileUtils::getStringFromFile(const std::string& name) const {
    std::string out;
    // The result is ignored because readFile() leaves `out` empty on failure. A missing file and
    // an empty one look the same here; call readFile() to tell them apart.
    readFile(name, out);
    return out;
}

bool FileUtils::readFile(const std::string& name, std::string& out, std::string* why) const {
    out.clear();
    auto fail = [&](int err) {
        if (why) *why = std::strerror(err);
        return false;
    };
    if (name.empty()) return fail(ENOENT);
    std::string p;
    // An absolute name skips the lookup, so that opening it yields the real reason, such as a
    // denied permission, where the lookup could only say not found.
    if (isAbsolutePath(name)) {
        p = name;
    } else {
        p = fullPathForFilename(name);
        if (p.empty()) return fail(ENOENT);
    }
    int fd = -1;
    // Descriptors run out while a burst of transfers holds them: they come back within moments.
    for (int attempt = 0;; ++attempt) {
        fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
        // Only running out of descriptors is retried. The pauses grow from 1 ms to 50 ms, 1275 ms
        // in all over 50 retries, and block the calling thread.
        if (fd >= 0 || (errno != EMFILE && errno != ENFILE) || attempt >= kOpenRetries) break;
        ::usleep(static_cast<useconds_t>(1000 * (attempt + 1)));
    }
    if (fd < 0) return fail(errno);
    struct stat st {};
    // Opening a folder for reading succeeds, so the type has to be checked on the open descriptor.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return fail(err);
    }
    // The size only saves reallocations. The loop reads until end of file, so a file that grows or
    // shrinks meanwhile does not upset it.
    out.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first because close() may overwrite errno.
            int err = errno;
            ::close(fd);
            // Drops the part already read, so a failed read never hands out half a file.
            out.clear();
            return fail(err);
        }
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

std::vector<uint8_t> FileUtils::getDataFromFile(const std::string& name) const {
    std::string s = getStringFromFile(name);
    return std::vector<uint8_t>(s.begin(), s.end());
}

std::string FileUtils::getWritablePath() const {
    if (!writable_.empty()) return writable_;
    // The default lies in the system's temporary folder and is only named here, not created.
    return withSlash((fs::temp_directory_path() / (RunnerHooks::get().productName + "-writable")).string());
}

void FileUtils::setWritablePath(const std::string& path) { writable_ = absoluteFolder(path); }

// What keeps `path` from being written as a file, or "" when nothing does.
static std::string inTheWay(const fs::path& target) {
    std::error_code ec;
    // Looks at the link itself, not its target: a symbolic link is no obstacle, since the final
    // rename replaces it.
    auto st = fs::symlink_status(target, ec);
    if (!ec && fs::exists(st) && !fs::is_regular_file(st) && !fs::is_symlink(st))
        return fs::is_directory(st) ? "a folder of that name stands in its place"
                                    : "something that is not a file stands in its place";
    // Climbs to the nearest existing folder, passing over missing ones, which can be created. For
    // /w/a/b/c.txt where /w/a is a file, /w/a/b is passed over and /w/a is reported.
    for (fs::path p = target.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path()) {
        auto ps = fs::status(p, ec);
        if (!ec && fs::is_directory(ps)) break;
        if (!ec && fs::exists(ps)) return "the file " + p.string() + " stands where its folder belongs";
    }
    return "";
}

bool FileUtils::writeStringToFile(const std::string& data, const std::string& path) const {
    forgetFound();
    fs::path target(path);
    std::error_code ec;
    if (std::string why = inTheWay(target); !why.empty()) {
        log("cannot write %s: %s", path.c_str(), why.c_str());
        return false;
    }
    // An error here is not checked, because creating the temporary file then fails and logs the
    // reason.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // A unique name in the same folder, so the rename stays atomic and nothing left behind
    // under a fixed name (a folder, a stale file) can block every later write.
    std::string tmp = path + kTemporarySuffix + "XXXXXX";
    // Replaces the six X's inside tmp, so from here on tmp is the real name that the rename and
    // the cleanup use.
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        log("cannot write %s: cannot create a temporary file beside it (%s)", path.c_str(), std::strerror(errno));
        return false;
    }
    const char* p = data.data();
    size_t left = data.size();
    // mkostemp() creates the file readable by its owner only; this gives the final file the usual
    // permissions.
    bool ok = ::fchmod(fd, 0644) == 0;
    while (ok && left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        // write() may take fewer bytes than asked, so the loop carries on from where it stopped.
        p += n;
        left -= static_cast<size_t>(n);
    }
    // The flush must come before the rename; otherwise a crash could leave the new name on disk
    // without its data.
    ok = ok && (!durable_ || ::fsync(fd) == 0);
    // close() stands first so that it runs even after a failure, and its own error counts as a
    // failed write.
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        log("cannot write %s: the write did not complete; the old file is kept", path.c_str());
    }
    return ok;
}

// Must not run while a write to the same path is under way, as it would delete that write's
// temporary file.
void FileUtils::removeTemporaryFilesOf(const std::string& path) const {
    forgetFound();
    fs::path target(path);
    fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string prefix = target.filename().string() + kTemporarySuffix;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec)) {
        std::string name = e.path().filename().string();
        // For save.json, "save.json.tmp-a1B2c3" matches, while "save.json.tmp-" with nothing after
        // it does not.
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 && e.is_regular_file(ec))
            fs::remove(e.path(), ec);
    }
}

bool FileUtils::writeDataToFile(const std::vector<uint8_t>& data, const std::string& path) const {
    return writeStringToFile(std::string(data.begin(), data.end()), path);
}

bool FileUtils::isDirectoryExist(const std::string& path) const {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool FileUtils::createDirectory(const std::string& path) const {
    forgetFound();
    std::error_code ec;
    fs::create_directories(path, ec);
    // Asks for the outcome, because create_directories() also returns false when the folder
    // already existed.
    return fs::is_directory(path, ec);
}

bool FileUtils::removeDirectory(const std::string& path) const {
    forgetFound();
    std::error_code ec;
    fs::remove_all(path, ec);
    // A folder that was not there to begin with counts as removed.
    return !ec && !fs::exists(path, ec);
}

bool FileUtils::removeFile(const std::string& path) const {
    forgetFound();
    std::error_code ec;
    // False when there was nothing to remove, not only on an error.
    return fs::remove(path, ec);
}

bool FileUtils::renameFile(const std::string& from, const std::string& to) const {
    forgetFound();
    // An existing file at `to` is replaced. A move to another file system fails, as rename() does
    // not copy.
    return std::rename(from.c_str(), to.c_str()) == 0;
}

std::vector<std::string> FileUtils::listFiles(const std::string& dir) const {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path().string());
    // The system lists entries in no fixed order, so sorting makes the result repeatable.
    // Subfolders are listed but not entered, and a missing folder gives an empty list.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace eng
