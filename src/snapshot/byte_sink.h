#pragma once

#include <string_view>

namespace telvix::snapshot {

// Where a document goes: a file in the program, a string in tests.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    // False when the bytes could not be written.
    virtual bool write(std::string_view bytes) = 0;
};

}  // namespace telvix::snapshot
