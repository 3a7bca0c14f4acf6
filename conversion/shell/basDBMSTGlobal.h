// Opening and closing a project database for a request, the requests of the
// project header and the table catalogue, the chart code of a project.
#pragma once

#include "conversion/shell/basReadWrite.h"
#include "platform/dao/catalogue.h"

#include <functional>

namespace lirvane {

// The chart of accounts of the run: 0 the general chart, 1 the second chart.
extern qint32 G_ChartCode;

// The data folder (folder 1 of the folder settings, ending in a separator).
// The program points this at its folder settings when it starts.
void SetDataFolderSource(std::function<QString()> source);
QString DataFolder();

// Opens folder + file only when db is empty; otherwise false, db unchanged.
bool OpenDbFile(DbHandle &db, const QString &folder, const QString &file);
// As OpenDbFile, in the data folder.
bool OpenProjectInDataFolder(DbHandle &db, const QString &file);
// Closes db (when it holds one) and empties it in any case.
void CloseDbFile(DbHandle &db);

// TableEnviron: Field1, Field2, Field8, Field3, Field4, Field5. Returns 6.
int MakeEnvironRequest(const DbHandle &db, TableRequest &request);
// TableInf without "Table01", ordered by Field1; fields Field1, Field3,
// Field4, Field5, Field2, Field6, Field8, Field9, Field10. Returns 9.
int MakeTableInfRequest(const DbHandle &db, TableRequest &request);
// As MakeTableInfRequest, with "Table01". Returns 9.
int MakeTableInfRequestAll(const DbHandle &db, TableRequest &request);

// The catalogue row i of the texts a TableInf request read (f fields a row,
// in the request's order); the fields the request does not read stay Null.
catalogue::TableInfRow TableInfRequestRow(const QStringList &values, int f, int i);

// Field12 of the first TableEnviron row as a whole number; 0 when it is
// empty, no number, or the database cannot be opened or read. opened, when
// given, tells whether the database could be opened (when it could not, the
// user has been told why).
qint32 ReadChartCode(const QString &folder, const QString &file, bool *opened = nullptr);

} // namespace lirvane
