/*
 * Opens libcurl with dlopen and fills one table of its functions, through which other network code
 * calls the library. The first call of curl() does the loading and later calls return the same
 * table. On failure the table comes back with `loaded` false and the reason in `error`, so callers
 * can test `loaded` before they use a pointer.
 */
#include "engine/net/CurlLib.h"

#include <dlfcn.h>

#include <type_traits>

namespace eng::net::detail {

const Curl& curl() {
    // A local static is initialised once, even when two threads arrive together, so neither sees a
    // half-filled table.
    static const Curl lib = [] {
        Curl c;
        void* h = dlopen(KW_CURL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            const char* e = dlerror();
            c.error = std::string("cannot load ") + KW_CURL_LIBRARY + (e ? std::string(": ") + e : "");
            return c;
        }
        bool all = true;
        auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(h, name));
            // Just the first missing name is reported; the later lookups still run.
            if (!fn && all) {
                all = false;
                c.error = std::string(KW_CURL_LIBRARY) + " has no " + name;
            }
        };
        get(c.global_init, "curl_global_init");
        get(c.easy_init, "curl_easy_init");
        get(c.easy_setopt, "curl_easy_setopt");
        get(c.easy_getinfo, "curl_easy_getinfo");
        get(c.easy_strerror, "curl_easy_strerror");
        get(c.easy_cleanup, "curl_easy_cleanup");
        get(c.slist_append, "curl_slist_append");
        get(c.slist_free_all, "curl_slist_free_all");
        get(c.multi_init, "curl_multi_init");
        get(c.multi_add_handle, "curl_multi_add_handle");
        get(c.multi_remove_handle, "curl_multi_remove_handle");
        get(c.multi_perform, "curl_multi_perform");
        get(c.multi_info_read, "curl_multi_info_read");
        get(c.multi_poll, "curl_multi_poll");
        get(c.multi_wakeup, "curl_multi_wakeup");
        get(c.multi_cleanup, "curl_multi_cleanup");
        get(c.url, "curl_url");
        get(c.url_set, "curl_url_set");
        get(c.url_get, "curl_url_get");
        get(c.url_cleanup, "curl_url_cleanup");
        get(c.free, "curl_free");
        if (!all) return c;
        // Must come before any other libcurl call.
        c.global_init(CURL_GLOBAL_DEFAULT);
        c.loaded = true;
        return c;
    }();
    return lib;
}

}  // namespace eng::net::detail
