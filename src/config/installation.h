#pragma once

#include <QString>

// What makes a folder an installation, and what an update may do to one.
// Needs Qt Core only: the updater uses it as well.
namespace Installation {

// The marker beside the program that makes its folder an installation: the
// settings, cache and log then live in the user's folders. A portable copy
// has none.
inline constexpr const char *MarkerName = "install.ini";

// Whether an entry of a package (its path relative to the installation)
// decides the installation's kind. An update never adds, replaces or removes
// such an entry: a portable copy stays portable, an installation stays one.
bool decidesKind(const QString &relativePath);

// Whether this user can make every change an update makes below dir: new
// entries, renames and removals in the folder itself and in every folder
// under it. When not, *blocker (if given) names the first folder that stops
// it. A folder on a read-only file system is not writable, even for root.
bool isWritable(const QString &dir, QString *blocker = nullptr);

} // namespace Installation
