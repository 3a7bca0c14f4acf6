// Writes Raxo's master database from a readable seed (see raxo.txt).
#pragma once

#include <QString>

namespace tools {

// Reads the seed and writes the master database. The master catalogue is
// that of the seed's sample project, or, when fromProject is given, that of
// this project database; the seed's own tables are added where it lacks
// them. Returns an empty text on success, else what went wrong. An existing
// output file is refused unless overwrite is set; it is replaced only once
// the new file is complete.
QString makeMaster(const QString &seedPath, const QString &outputPath, const QString &fromProject, bool overwrite);

} // namespace tools
