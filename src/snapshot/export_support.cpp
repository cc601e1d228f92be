#include "snapshot/export_support.h"

#include <algorithm>

namespace telvix::snapshot {

PieceOut::PieceOut(ByteSink& sink, std::size_t pieceSize) : m_sink(sink), m_pieceSize(pieceSize) {
    m_buffer.reserve(pieceSize);
}

void PieceOut::append(std::string_view bytes) {
    while (!bytes.empty() && !m_failed) {
        const std::size_t n = std::min(m_pieceSize - m_buffer.size(), bytes.size());
        m_buffer.append(bytes.substr(0, n));
        bytes.remove_prefix(n);
        if (m_buffer.size() == m_pieceSize) {
            flush();
        }
    }
}

bool PieceOut::finish() {
    if (!m_buffer.empty() && !m_failed) {
        flush();
    }
    return !m_failed;
}

void PieceOut::flush() {
    m_failed = !m_sink.write(m_buffer);
    m_buffer.clear();
}

}  // namespace telvix::snapshot
