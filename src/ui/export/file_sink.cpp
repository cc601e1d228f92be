#include "ui/export/file_sink.h"

#include <QFileInfo>
#include <QSaveFile>

namespace telvix::ui {
namespace {

class FileSink final : public snapshot::ByteSink {
public:
    explicit FileSink(QFileDevice& file) : m_file(file) {}

    bool write(std::string_view bytes) override {
        // A full device first takes part of the bytes; only the next write says why it stopped.
        while (!bytes.empty() && !m_failed) {
            const qint64 n = m_file.write(bytes.data(), static_cast<qint64>(bytes.size()));
            if (n <= 0) {
                m_failed = true;
            } else {
                bytes.remove_prefix(static_cast<std::size_t>(n));
            }
        }
        return !m_failed;
    }

    bool failed() const { return m_failed; }

private:
    QFileDevice& m_file;
    bool m_failed = false;
};

std::optional<QString> cause(const FileSink& sink, const QFileDevice& file,
                             const std::optional<common::Error>& error) {
    // A refused write has the file's own explanation; other errors come from the document.
    return sink.failed() ? file.errorString() : QString::fromStdString(error->message);
}

}  // namespace

std::optional<QString> saveDocument(const QString& path, const DocumentWriter& write) {
    // Unbuffered, so a refused write carries its cause at once rather than at a later flush.
    const auto mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    const QFileInfo target(path);
    if (target.exists() && !target.isFile() && !target.isDir()) {
        // A device or pipe is written into: a file renamed over it would replace it.
        QFile file(path);
        if (!file.open(mode)) {
            return file.errorString();
        }
        FileSink sink(file);
        if (const auto error = write(sink)) {
            return cause(sink, file, error);
        }
        return std::nullopt;
    }
    QSaveFile file(path);
    // A writable file in a folder the user may not write to cannot be replaced: it is written
    // in place, as a plain open would, at the price of the safe replace.
    file.setDirectWriteFallback(true);
    if (!file.open(mode)) {
        return file.errorString();
    }
    FileSink sink(file);
    if (const auto error = write(sink)) {
        const auto why = cause(sink, file, error);
        file.cancelWriting();
        return why;
    }
    if (!file.commit()) {
        return file.errorString();
    }
    return std::nullopt;
}

}  // namespace telvix::ui
