#pragma once

#include <string>

namespace telvix::common {

// An expected failure, carried as a value; the message is shown to the user verbatim.
struct Error {
    std::string message;

    friend bool operator==(const Error&, const Error&) = default;
};

}  // namespace telvix::common
