/*
 * Keeps a fixed number of values in an array written in a circle; m_idx is the next place to
 * write, and reading unrolls the array from there.
 */
#include "graph/ring_buffer.h"

namespace telvix::graph {

RingBuffer::RingBuffer(std::size_t size) : m_data(size, 0.0) {}

void RingBuffer::Add(double value) {
    m_data[m_idx] = value;
    m_idx = (m_idx + 1) % m_data.size();
    if (m_idx == 0) {
        m_full = true;
    }
}

std::vector<double> RingBuffer::Values() const {
    std::vector<double> values;
    ValuesInto(values);
    return values;
}

void RingBuffer::ValuesInto(std::vector<double>& out) const {
    const auto next = m_data.begin() + static_cast<std::ptrdiff_t>(m_idx);
    out.clear();
    // Once full, the slot at m_idx holds the oldest value. Size 3 after adding 1, 2, 3, 4 stores
    // 4, 2, 3 with m_idx 1, and reads 2, 3, 4.
    if (m_full) {
        out.reserve(m_data.size());
        out.insert(out.end(), next, m_data.end());
    }
    out.insert(out.end(), m_data.begin(), next);
}

}  // namespace telvix::graph
