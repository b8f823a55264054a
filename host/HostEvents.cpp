// `host EVENT [ARG]`: the Java host's events by their Java method names, delivered as the
// exported native methods deliver them (queued, so the receiver runs at the next frame).
#include "Script.h"
#include "bridge/HostCallbacks.h"
#include "engine/Trace.h"

namespace {

struct HostEventRows {
    HostEventRows() {
        for (const HostEvent& e : hostEvents()) {
            kw::HostEventDef def;
            def.name = e.method;
            def.arg = e.takesText ? kw::HostEventDef::Arg::Required : kw::HostEventDef::Arg::None;
            def.help = e.takesText ? "with the copied file's path" : "";
            const HostEvent* event = &e;
            def.deliver = [event](kw::Executor&, const std::string& arg) {
                eng::TraceEvent ev("hostEvent");
                ev.field("name", event->method);
                if (event->takesText) ev.field("text", arg);
                ev.emit();
                postHostEvent(*event, arg);
            };
            kw::HostEventRow row(std::move(def));
        }
    }
} rows;

}  // namespace
