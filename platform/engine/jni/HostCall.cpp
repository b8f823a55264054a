/*
 * Routes a host call from typed arguments to whichever back end is installed. call() derives the
 * signature from the arguments, traces the request, then passes it to backend(). That picks a back
 * end on first use and keeps it until setBackend() replaces it.
 */
#include <mutex>

#include "engine/Application.h"
#include "engine/Trace.h"
#include "engine/jni/JniHelper.h"

namespace eng::jni {

Backend::~Backend() = default;

const char* typeCode(Type t) {
    switch (t) {
        case Type::Void: return "V";
        case Type::Boolean: return "Z";
        case Type::Int: return "I";
        case Type::Float: return "F";
        case Type::String: return "Ljava/lang/String;";
    }
    return "V";
}

// An int and a string argument with a Boolean result give "(ILjava/lang/String;)Z".
std::string signature(const std::vector<Arg>& args, Type result) {
    std::string sig = "(";
    for (auto& a : args) sig += typeCode(a.type);
    sig += ")";
    sig += typeCode(result);
    return sig;
}

namespace {

class DesktopBackend : public Backend {
public:
    // Class path, signature and arguments are ignored, and found is true even for a method it does
    // not know.
    Result callStatic(const std::string&, const std::string& method, const std::string&, Type result,
                      const std::vector<Arg>&) override {
        Result r;
        r.found = true;
        const auto& host = DesktopHost::get();
        if (result == Type::String) {
            if (method == "getPackageName") r.s = host.packageName;
            else if (method == "getCountry") r.s = host.country;
        } else if (result == Type::Boolean) {
            if (method == "isTablet") r.b = host.tablet;
        }
        return r;
    }
};

std::mutex g_backendMutex;
std::unique_ptr<Backend>& backendRef() {
    static std::unique_ptr<Backend> b;
    return b;
}

}  // namespace

std::unique_ptr<Backend> makeDesktopBackend() { return std::make_unique<DesktopBackend>(); }

// The lock covers choosing the pointer, not the call made through the reference. setBackend()
// destroys the old object, so it must not run during a call on another thread.
Backend& backend() {
    std::lock_guard<std::mutex> lock(g_backendMutex);
    auto& b = backendRef();
    // Also true after setBackend(nullptr), which makes the next call choose afresh.
    if (!b) {
        b = makeJniBackend();
        if (!b) b = makeDesktopBackend();
    }
    return *b;
}

void setBackend(std::unique_ptr<Backend> b) {
    std::lock_guard<std::mutex> lock(g_backendMutex);
    backendRef() = std::move(b);
}

Result call(const std::string& classPath, const std::string& method, Type result, const std::vector<Arg>& args) {
    std::string sig = signature(args, result);
    {
        // The block ends the event before the host method runs, so nested host calls trace
        // separately.
        TraceEvent ev("host");
        if (ev.active()) {
            ev.field("class", classPath).field("method", method).field("sig", sig);
            auto& w = ev.writer();
            w.key("args").beginArray();
            for (auto& a : args) {
                switch (a.type) {
                    case Type::Boolean: w.value(a.b); break;
                    case Type::Int: w.value(a.i); break;
                    case Type::Float: w.value(a.f); break;
                    case Type::String: w.value(a.s); break;
                    case Type::Void: w.null(); break;
                }
            }
            w.endArray();
        }
    }
    return backend().callStatic(classPath, method, sig, result, args);
}

}  // namespace eng::jni
