/*
 * Writes a document through QSaveFile. SaveFileSink hands the writer's bytes to the file and
 * remembers a refused write, which tells saveDocument() whether the file or the document explains
 * the failure.
 */
#include "ui/file_sink.h"

#include <QSaveFile>

namespace telvix::ui {
namespace {

class SaveFileSink final : public snapshot::ByteSink {
public:
    explicit SaveFileSink(QSaveFile& file) : m_file(file) {}

    bool write(std::string_view bytes) override {
        const auto size = static_cast<qint64>(bytes.size());
        if (m_file.write(bytes.data(), size) != size) {
            // Stays set: after one short write, later calls report failure too, even if their own
            // bytes went through.
            m_failed = true;
        }
        return !m_failed;
    }

    bool failed() const { return m_failed; }

private:
    QSaveFile& m_file;
    bool m_failed = false;
};

}  // namespace

std::optional<QString> saveDocument(const QString& path, const DocumentWriter& write) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    SaveFileSink sink(file);
    if (const auto error = write(sink)) {
        // A refused write has the file's own explanation; other errors come from the document.
        QString cause = sink.failed() ? file.errorString() : QString::fromStdString(error->message);
        file.cancelWriting();
        return cause;
    }
    // Buffered bytes and the final rename can still fail here, after each write was accepted.
    if (!file.commit()) {
        return file.errorString();
    }
    return std::nullopt;
}

}  // namespace telvix::ui
