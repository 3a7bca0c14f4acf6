// Raxo's master database "raxo.mst" in the program folder: the catalogue of
// reference variables (VarList) and the master copies of TableInf and
// TableColInf, which list every table and field a variable can point at.
// Raxo reads and edits VarList and only reads the master catalogue; it never
// creates the file (tools/nusk_make_master does).
#pragma once

#include "platform/dao/catalogue.h"
#include "platform/dao/dao.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace raxo {

// ---------------------------------------------------------------- the file

inline const QString kMasterFileName = QStringLiteral("raxo.mst");
inline const QString kVarList = QStringLiteral("VarList");

// MakePath(".", "raxo.mst").
QString MasterPath();

// Opens the master database through the default workspace (shared, for
// reading and writing); an open one is shared, so that a pending transaction
// covers it. Throws dao::Error (3024 when the file is missing).
dao::Database OpenMaster();

// VarList: VarName Text(50) required, unique ignoring letter case (the
// layer's text collation); VarDescribe Text(255); TableName Text(50);
// FieldName Text(50); RecordNo Long.
dao::TableDef varListDef();
// The master TableInf and TableColInf have the form of a project's.
inline dao::TableDef masterTableInfDef() { return catalogue::tableInfDef(); }
inline dao::TableDef masterTableColInfDef() { return catalogue::tableColInfDef(); }

// One row of VarList as stored; a Null text reads as the empty text, a Null
// RecordNo as no value.
struct VarRow {
    QString name, describe, table, field;
    std::optional<qint32> recordNo;
    bool operator==(const VarRow &) const = default;
};

// VarList read row by row. A row that cannot be a variable - a name that is
// Null or blank, a RecordNo that is no whole number from 1 to 32767 (a Null
// RecordNo is kept) - is left out and named in leftOut (its trimmed name, or
// its place "第N条记录" when it has none). A failure stops the reading: rows
// then holds the rows read before it and error the failure.
struct VarListRead {
    std::vector<VarRow> rows;
    QStringList leftOut;
    std::optional<dao::Error> error;
};
VarListRead ReadVarListRows(const dao::Database &db);
// Every row of VarList that can be a variable, in stored order (the others
// left out, named in *leftOut when given). Throws dao::Error.
std::vector<VarRow> ReadVarList(const dao::Database &db, QStringList *leftOut = nullptr);
// What the user is told of the rows left out: one message naming them all.
QString LeftOutRowsText(const QStringList &leftOut);
// Adds a row after the others; throws dao::Error (3022 for a name that is
// there already in any letter case, 3163 for a text too long).
void AppendVar(dao::Database &db, const VarRow &row);
// Overwrites the five columns of the row named name; false when there is
// no such row.
bool UpdateVar(dao::Database &db, const QString &name, const VarRow &row);
// Deletes the row named name; false when there is none.
bool DeleteVar(dao::Database &db, const QString &name);
// The row named name (compared as the database compares text); none when
// there is no such row.
std::optional<VarRow> FindVar(const dao::Database &db, const QString &name);
// Whether a row holds the name, compared as the database compares text
// (without regard to letter case).
bool VarNameExists(const dao::Database &db, const QString &name);

// Creates a new master database with the three tables and the rows given.
// Throws dao::Error; 3204 when the file exists.
void CreateMaster(const QString &path, const std::vector<catalogue::TableInfRow> &tables,
                  const std::vector<catalogue::TableColInfRow> &columns, const std::vector<VarRow> &vars);

// ---------------------------------------------------------------- start-up

// The names of "SELECT VarName FROM VarList ORDER BY VarName", each without
// outer blanks (a Null name as the empty text). On failure: false, names
// empty and *error the database's description of the failure.
bool ReadVarNames(QStringList &names, QString *error);
bool ReadVarNames(const dao::Database &db, QStringList &names);   // throws

// One entry of the table list: the code and the title of a master TableInf row.
struct TableTitle {
    QString code;
    QString title;
    bool operator==(const TableTitle &) const = default;
};
// Built at start-up from the master TableInf in code order; empty when
// reading the master database failed.
extern std::vector<TableTitle> TableTitleList;

// Fills TableTitleList from the master TableInf. On failure: false, with
// *error the database's description, and the list empty.
bool BuildTableTitleList(QString *error);

// ---------------------------------------------------------------- rules and texts

// Blanks aside, an optional sign, digits with optional group separators and
// at most one decimal point, and an optional exponent (E or D, an optional
// sign, digits). The empty text is no number.
bool ReadsAsNumber(const QString &text);

// Whether a name may be stored: not empty and no number once trimmed.
bool IsValidVarName(const QString &name);

// The row number of a text: it must read as a number whose nearest whole
// value (a half to the even neighbour) lies in 1..32767.
std::optional<qint32> ParseRecordNo(const QString &text);

// The title of a master TableInf row: Field2 cut or filled to 11
// characters, then Field3, Field4 and Field5; every part trimmed, a Null
// part empty.
QString TableTitleText(const catalogue::TableInfRow &row);
// The caption of a table: Field2 "(" Field3 ["-" Field4] Field5 ")", the
// "-" part only when Field4 is not empty.
QString TableCaptionText(const catalogue::TableInfRow &row);

// The first row of the list whose code is code (ignoring letter case and
// outer blanks); nullptr when none.
const catalogue::TableInfRow *FindTable(const std::vector<catalogue::TableInfRow> &rows, const QString &code);
// The caption (trimmed Field3) of the first column of table code whose field
// is fieldName; empty when there is none.
QString FieldCaptionText(const std::vector<catalogue::TableColInfRow> &rows, const QString &code,
                         const QString &fieldName);

// The code of the project header table, whose title the table list sets off
// with one blank in front.
inline const QString kTableEnviron = QStringLiteral("TableEnviron");

} // namespace raxo
