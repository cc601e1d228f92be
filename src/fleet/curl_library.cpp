/*
 * Opens libcurl at run time and fills a table of function pointers from it. The table is built
 * once, inside curlLibrary(), and later calls hand out the same one. A library that does not open,
 * a symbol it lacks or a global set-up that fails ends up as text in failure, so a caller has to
 * find that empty before it calls through a pointer.
 */
#include "fleet/curl_library.h"

#include <dlfcn.h>

namespace telvix::fleet {
namespace {

constexpr const char* kSoname = "libcurl.so.4";

template <typename Function>
bool resolve(void* handle, const char* name, Function& function, std::string& failure) {
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    // The first missing name is kept; later ones do not overwrite it.
    if (!function && failure.empty()) {
        failure = std::string(kSoname) + " lacks " + name;
    }
    return function != nullptr;
}

CurlLibrary load() {
    CurlLibrary library;
    void* handle = ::dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        library.failure = why ? why : std::string(kSoname) + " could not be loaded";
        return library;
    }
    decltype(&curl_global_init) globalInit = nullptr;
    std::string& failure = library.failure;
    resolve(handle, "curl_global_init", globalInit, failure);
    resolve(handle, "curl_easy_init", library.easyInit, failure);
    resolve(handle, "curl_easy_cleanup", library.easyCleanup, failure);
    resolve(handle, "curl_easy_setopt", library.easySetopt, failure);
    resolve(handle, "curl_easy_perform", library.easyPerform, failure);
    resolve(handle, "curl_easy_getinfo", library.easyGetinfo, failure);
    resolve(handle, "curl_easy_strerror", library.easyStrerror, failure);
    // An empty failure proves that globalInit was resolved too, so the call cannot go through a
    // null pointer.
    if (failure.empty() && globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        failure = "libcurl could not start";
    }
    return library;
}

}  // namespace

const CurlLibrary& curlLibrary() {
    // A function-local static: set up once, before any other thread can use libcurl.
    static const CurlLibrary library = load();
    return library;
}

}  // namespace telvix::fleet
