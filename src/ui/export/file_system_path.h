#pragma once

#include <QString>
#include <string>

namespace telvix::ui {

// The bytes the file system knows path by. A name that is not valid UTF-8 reaches Qt with
// replacement characters; such a component is matched against the folder's own entries, so
// the file the user chose is the one written, not a look-alike beside it. Reads folders: any
// thread but the GUI thread's.
std::string fileSystemPath(const QString& path);

}  // namespace telvix::ui
