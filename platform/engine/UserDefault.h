// The key-value settings store: the player's switches and flags, kept in one file in the
// writable directory. Every change is written through at once (atomically), so a crash or a
// killed process never loses a switch; a file that cannot be read gives "no values".
// Main thread only.
#pragma once

#include <map>
#include <string>

namespace eng {

class UserDefault {
public:
    static UserDefault* getInstance();
    // Forgets what was loaded; the next use reads the file again from the writable directory
    // of that moment (tests, and the runner when it changes the writable directory).
    static void reset();
    // The settings file's name inside the writable directory.
    static constexpr const char* kFileName = "UserDefault.kvs";

    bool getBoolForKey(const std::string& key, bool defaultValue = false);
    int getIntegerForKey(const std::string& key, int defaultValue = 0);
    float getFloatForKey(const std::string& key, float defaultValue = 0.0f);
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "");

    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int value);
    void setFloatForKey(const std::string& key, float value);
    void setStringForKey(const std::string& key, const std::string& value);
    void deleteValueForKey(const std::string& key);
    bool hasKey(const std::string& key);

    // Every setter already writes the file; this retries a write that failed.
    bool flush();
    // Where the values are kept (the writable directory of the first use since reset()).
    std::string getFilePath();

private:
    struct Value {
        char type;  // 'b', 'i', 'f' or 's'
        std::string text;
    };
    UserDefault() = default;
    void ensureLoaded();
    void load();
    bool save();
    void put(const std::string& key, char type, std::string text);

    std::map<std::string, Value> values_;
    std::string path_;
    bool loaded_ = false;
    bool dirty_ = false;
};

}  // namespace eng
