// Report production without a window: a template's reference-variable
// markers are replaced by the values their variables name in one project
// database, and the result is written as the report. frmNewReport drives it;
// the benchmark and the tests call it directly.
#pragma once

#include "Report/variables/basMaster.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace dao {
class Database;
}

namespace raxo {

// One row of the catalogue as production reads it: a VarList row (a Null
// RecordNo has no value).
using ReferenceVariable = VarRow;

// Every catalogue row in stored order (Null texts read as empty texts).
// Throws dao::Error when the catalogue cannot be read.
std::vector<ReferenceVariable> ReadVariables(const dao::Database &master);

// The master database of the program folder ("raxo.mst") and its rows
// (those that cannot be variables left out, named in *leftOut when given).
// Throws dao::Error when it cannot be opened or read.
std::vector<ReferenceVariable> ReadMasterVariables(QStringList *leftOut = nullptr);

// The appraisal firm's full name from the product's settings file in the
// Windows folder; empty when the file or the key is missing.
QString FirmFullName();

struct ProductionInput {
    QString templatePath; // the template, read as rich text
    QString projectPath;  // the project database
    QString reportPath;   // where the report is written (replaced when it exists)
    std::vector<ReferenceVariable> variables;
    // Set when the catalogue could not be read: the production is refused
    // with this text and nothing is written.
    std::optional<QString> catalogueError;
    QString firmName;     // for TableEnviron.Field11 in projects that lack the column
};

struct ProductionResult {
    enum class Outcome {
        Written,  // the report is saved at reportPath
        RowError, // a variable names a record the table does not have
        Failed,   // anything else (files, the database, a table or field missing)
    };
    Outcome outcome = Outcome::Failed;
    QString reportPath;
    // What to tell the user when nothing was written.
    QString message;
    // The variable that stopped the production (its trimmed name), if any.
    QString variable;
    // Markers replaced.
    int replaced = 0;

    bool ok() const { return outcome == Outcome::Written; }
};

// The header of a project as the production dialog shows it.
struct ProjectSummary {
    bool hasEnviron = false; // the project has a table named exactly TableEnviron
    QString text;            // seven lines joined by CR LF; empty for an empty header
};
// Reads the first record of TableEnviron of the project at path; a missing
// value reads as an empty text. firmName stands for Field11 in projects that
// lack that column. Throws dao::Error when the file cannot be opened or read.
ProjectSummary ReadProjectSummary(const QString &projectPath, const QString &firmName);

// The text of the row error of a variable.
QString RowErrorText(const QString &name);

// Loads the template, replaces the markers of every variable (in the order
// given, each marker matched with its case, every occurrence with the same
// value, black and unprotected, keeping the marker's other formats), and
// writes the report through a temporary file renamed over the old one. On
// any failure nothing is written and an existing report stays as it was.
ProductionResult ProduceReport(const ProductionInput &input);

} // namespace raxo
