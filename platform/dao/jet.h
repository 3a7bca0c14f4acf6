// Project databases that the firm's earlier product wrote in the Jet format.
//
// Such a file is read, never written: opening it through the workspace loads
// its tables into a database in memory that the layer keeps read-only, and
// convertJetDatabase writes them into a new project database of ours.
#pragma once

#include <QString>
#include <QStringList>

namespace dao {

// True when the file starts as a Jet database file does.
bool isJetFile(const QString &path);

// Writes every table of the Jet file jetPath into a new project database at
// outPath (error 3204 when a file of that name exists; 3343 when jetPath is
// no readable Jet file; 3024 when it is missing). The Jet file is only read.
// Returns notes on what did not carry over exactly (one line each).
QStringList convertJetDatabase(const QString &jetPath, const QString &outPath);

// The Jet reader (outside code) runs in a process of its own, so that a
// damaged file that makes it crash or loop ends in error 3343; it is given up
// after stallMs milliseconds without progress (20 s unless set). isolated
// false reads in this process (for fuzzing, where the reader must be seen).
void setJetReading(int stallMs, bool isolated = true);

} // namespace dao
