#pragma once

#include <QDialog>
#include <map>
#include <vector>

#include "snapshot/snapshot.h"

class QCheckBox;

namespace telvix::ui {

// Lists the snapshots it was given, oldest first, each with a tick box, and writes the ticked
// ones as JSON, CSV or the bulk HTML report. Owns its list; GUI thread only.
class BulkExportDialog final : public QDialog {
    Q_OBJECT

public:
    BulkExportDialog(QWidget* parent, std::vector<snapshot::Snapshot> snapshots);
    Q_DISABLE_COPY_MOVE(BulkExportDialog)

    // The ticked snapshots, in list order.
    std::vector<snapshot::Snapshot> getSelected() const;

private:
    enum class Format { JSON, CSV, HTML };

    void setAll(bool ticked);
    void exportSelected(Format format);

    std::vector<snapshot::Snapshot> m_snapshots;
    std::map<std::size_t, bool> m_selected;
    std::vector<QCheckBox*> m_rows;
};

// Opens the bulk dialog over parent on snapshots, or tells the user there is nothing to
// export. Returns at once. GUI thread.
void ShowBulkExportDialog(QWidget* parent, std::vector<snapshot::Snapshot> snapshots);

}  // namespace telvix::ui
