// Writes a project database from a readable description (see general.txt).
#pragma once

#include <QString>

namespace tools {

// Reads the description and writes the database file. Returns an empty text
// on success, else what went wrong (with the line number). An existing
// output file is refused unless overwrite is set.
QString makeProject(const QString &descriptionPath, const QString &outputPath, bool overwrite);

} // namespace tools
