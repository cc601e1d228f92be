/*
 * Holds the sending half of PieceOut, which passes full or final pieces to the sink and remembers
 * a refusal.
 */
#include "snapshot/export_support.h"

namespace telvix::snapshot {

PieceOut::PieceOut(ByteSink& sink, std::size_t pieceSize) : m_sink(sink), m_pieceSize(pieceSize) {
    m_buffer.reserve(pieceSize);
}

bool PieceOut::finish() {
    if (!m_buffer.empty() && !m_failed) {
        flush();
    }
    return !m_failed;
}

void PieceOut::flush() {
    // Call only while m_failed is false, since this assignment would overwrite an earlier refusal.
    m_failed = !m_sink.write(m_buffer);
    m_buffer.clear();
}

}  // namespace telvix::snapshot
