#pragma once

#include <string>
#include <vector>

#include "snapshot/byte_sink.h"

namespace telvix::snapshot {

// Keeps every write, so a test sees the bytes and how they were handed over.
class StringSink : public ByteSink {
public:
    bool write(std::string_view bytes) override {
        writes.emplace_back(bytes);
        return true;
    }

    std::string text() const {
        std::string all;
        for (const std::string& w : writes) {
            all += w;
        }
        return all;
    }

    std::vector<std::string> writes;
};

// Accepts the first `accepted` writes, then refuses every one.
class FailingSink : public ByteSink {
public:
    explicit FailingSink(int accepted = 0) : m_accepted(accepted) {}

    bool write(std::string_view) override {
        ++attempts;
        return attempts <= m_accepted;
    }

    int attempts = 0;

private:
    int m_accepted;
};

}  // namespace telvix::snapshot
