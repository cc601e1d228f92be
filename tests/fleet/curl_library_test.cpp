#include "fleet/curl_library.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace telvix::fleet {
namespace {

bool mapped(const std::string& library) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find(library) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// A window without a fleet would otherwise carry libcurl's libraries for nothing. Runs before
// the other tests of this program ask any server.
TEST(CurlLibrary, IsMappedOnlyOnceAServerIsFirstAsked) {
    EXPECT_FALSE(mapped("/libcurl.so"));
    const CurlLibrary& curl = curlLibrary();
    ASSERT_EQ(curl.failure, "");
    EXPECT_TRUE(mapped("/libcurl.so"));
    EXPECT_EQ(&curlLibrary(), &curl);
}

}  // namespace
}  // namespace telvix::fleet
