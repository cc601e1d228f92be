#pragma once

#include <cstddef>
#include <vector>

namespace telvix::graph {

// The most recent values of one measurement, oldest overwritten first. No lock of its own.
class RingBuffer {
public:
    explicit RingBuffer(std::size_t size);  // size > 0

    void Add(double value);
    // The values held, oldest first; a new list that later Adds do not change.
    std::vector<double> Values() const;
    // The same into a caller-owned buffer, so a frame can reuse its storage.
    void ValuesInto(std::vector<double>& out) const;

private:
    std::vector<double> m_data;
    std::size_t m_idx = 0;
    bool m_full = false;
};

}  // namespace telvix::graph
