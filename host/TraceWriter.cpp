#include "TraceWriter.h"

#include <cerrno>
#include <cstring>

#include "Executor.h"
#include "engine/Director.h"
#include "engine/SceneRegistry.h"
#include "engine/Trace.h"

namespace kw {

TraceWriter::~TraceWriter() { close(); }

std::string TraceWriter::open(const std::string& path) {
    close();
    if (path.empty() || path == "-") {
        out_ = stdout;
        ownsFile_ = false;
    } else {
        out_ = std::fopen(path.c_str(), "w");
        if (!out_) return "cannot write the trace file " + path + ": " + std::strerror(errno);
        ownsFile_ = true;
    }
    eng::trace::setSink([this](const std::string& line) { write(line); });
    return "";
}

void TraceWriter::rewrite(std::string text, std::string as) {
    from_ = std::move(text);
    to_ = std::move(as);
}

void TraceWriter::write(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!out_) return;
    if (!from_.empty() && line.find(from_) != std::string::npos) {
        std::string copy = line;
        for (size_t at = copy.find(from_); at != std::string::npos; at = copy.find(from_, at + to_.size()))
            copy.replace(at, from_.size(), to_);
        std::fwrite(copy.data(), 1, copy.size(), out_);
    } else {
        std::fwrite(line.data(), 1, line.size(), out_);
    }
    std::fputc('\n', out_);
    // Line by line, so a run that is killed still leaves everything up to its last frame.
    std::fflush(out_);
}

void TraceWriter::traceSceneChanges() {
    auto* d = eng::Director::getInstance();
    d->sceneName = [](eng::Scene* s) { return eng::SceneRegistry::gameLayerName(s); };
    d->onReplaceAsked = [](eng::Scene* s, float fade) {
        Executor::noteReplaceAsked();
        // a first scene run through a fade arrives wrapped
        if (auto* f = dynamic_cast<eng::TransitionFade*>(s)) {
            s = f->getInScene();
            fade = f->getDuration();
        }
        eng::TraceEvent("replace").field("to", eng::SceneRegistry::gameLayerName(s)).field("fade", fade);
    };
    d->onSceneShown = [](eng::Scene* s) {
        Executor::noteSceneShown();
        eng::TraceEvent("scene").field("name", eng::SceneRegistry::gameLayerName(s));
    };
}

void TraceWriter::close() {
    if (!out_) return;
    eng::trace::setSink(nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    std::fflush(out_);
    if (ownsFile_) std::fclose(out_);
    out_ = nullptr;
    ownsFile_ = false;
}

}  // namespace kw
