#pragma once

#include <curl/curl.h>

#include <string>

namespace telvix::fleet {

// libcurl's entry points, loaded the first time a fleet server is asked: until then the window
// maps neither libcurl nor the TLS, SSH and directory libraries it brings, several MiB of pages.
struct CurlLibrary {
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    std::string failure;  // empty once every entry point is there and libcurl is set up
};

// Loads and sets libcurl up once per process, on whichever thread asks first; it stays loaded.
const CurlLibrary& curlLibrary();

}  // namespace telvix::fleet
