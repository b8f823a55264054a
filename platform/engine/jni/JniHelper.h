// Calls into the Java host: static methods found by class path, name and signature.
//
// Two back ends stand behind one interface: real JNI (on a device, and in tests on the JDK)
// and the desktop host stand-in, which answers from the runner's options. This header
// carries no JNI type, so the game never sees jni.h.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng::jni {

enum class Type { Void, Boolean, Int, Float, String };

// Signature code of a type: "V", "Z", "I", "F", "Ljava/lang/String;".
const char* typeCode(Type t);

struct Arg {
    Type type;
    bool b = false;
    int i = 0;
    float f = 0;
    std::string s;
    Arg(bool v) : type(Type::Boolean), b(v) {}                       // NOLINT
    Arg(int v) : type(Type::Int), i(v) {}                            // NOLINT
    Arg(float v) : type(Type::Float), f(v) {}                        // NOLINT
    Arg(const char* v) : type(Type::String), s(v ? v : "") {}        // NOLINT
    Arg(std::string v) : type(Type::String), s(std::move(v)) {}      // NOLINT
    Arg(std::string_view v) : type(Type::String), s(v) {}            // NOLINT
};

struct Result {
    bool found = false;  // the method was found and called
    bool b = false;
    int i = 0;
    float f = 0;
    std::string s;
};

// "(" + argument codes + ")" + result code.
std::string signature(const std::vector<Arg>& args, Type result);

class Backend {
public:
    virtual ~Backend();
    // Calls the static method; on a missing class or method returns found = false and the
    // defaults, having written one log line naming class path, method and signature.
    virtual Result callStatic(const std::string& classPath, const std::string& method, const std::string& sig,
                              Type result, const std::vector<Arg>& args) = 0;
};

// The desktop stand-in answers getPackageName, isTablet and getCountry from DesktopHost;
// empty text, 0 or false elsewhere.
std::unique_ptr<Backend> makeDesktopBackend();
// Real JNI on the Java VM kept from JNI_OnLoad (or initWithJavaVM); null when there is none.
std::unique_ptr<Backend> makeJniBackend();

// The back end in use: real JNI once a Java VM is known, else the desktop stand-in.
Backend& backend();
void setBackend(std::unique_ptr<Backend> b);

// Keeps the Java VM (a JavaVM*) and caches the application's class loader from the calling
// thread, so that lookups work from any thread later. JNI_OnLoad calls it.
bool initWithJavaVM(void* javaVM);
bool hasJavaVM();

// Native text of a Java string (a jstring) read through a JNIEnv* that the VM handed to a
// native method; empty for a null string. Lets exported native methods take their string
// arguments without including jni.h.
//
// Native text is plain UTF-8 both ways (string arguments, string results, this): it crosses as
// UTF-16, so every character arrives as itself, NUL and four-byte ones included, and invalid
// bytes or a lone surrogate arrive as U+FFFD.
std::string stringFromJava(void* jniEnv, void* javaString);

// The calling procedure: builds the signature, calls through the back end, traces it.
Result call(const std::string& classPath, const std::string& method, Type result, const std::vector<Arg>& args);

inline void callVoid(const std::string& cls, const std::string& m, const std::vector<Arg>& args = {}) {
    call(cls, m, Type::Void, args);
}
inline bool callBool(const std::string& cls, const std::string& m, const std::vector<Arg>& args = {}) {
    return call(cls, m, Type::Boolean, args).b;
}
inline int callInt(const std::string& cls, const std::string& m, const std::vector<Arg>& args = {}) {
    return call(cls, m, Type::Int, args).i;
}
inline float callFloat(const std::string& cls, const std::string& m, const std::vector<Arg>& args = {}) {
    return call(cls, m, Type::Float, args).f;
}
inline std::string callString(const std::string& cls, const std::string& m, const std::vector<Arg>& args = {}) {
    return call(cls, m, Type::String, args).s;
}

}  // namespace eng::jni
