// Writes a project database from a readable description (see general.txt).
#pragma once

#include <QString>

namespace tools {

// Reads the description and writes the database file. Returns an empty text
// on success, else what went wrong (with the line number). An existing
// output file is refused unless overwrite is set.
QString makeProject(const QString &descriptionPath, const QString &outputPath, bool overwrite);

// The titles a project gets in its table catalogue.
enum class Titles {
    AsWritten,         // those of the description
    NamingPositions,   // the first title part "表位置<p>", the second, where the
                       // description has one, "细目<p>": p is the table's place
                       // in the catalogue in code order, "Table01" being 1
};

QString makeProject(const QString &descriptionPath, const QString &outputPath, bool overwrite, Titles titles);

} // namespace tools
