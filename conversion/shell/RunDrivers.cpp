#include "conversion/shell/RunDrivers.h"

#include "conversion/shell/frmGauge.h"

namespace lirvane {

bool ExportDeclarationTables(RunContext &ctx, frmGauge &, const QString &)
{
    ctx.Inprocess = false;
    return false;
}
bool ExportDetailTables(RunContext &ctx, frmGauge &, const QString &)
{
    ctx.Inprocess = false;
    return false;
}
bool ExportReportTables(RunContext &ctx, frmGauge &, const QString &)
{
    ctx.Inprocess = false;
    return false;
}
bool ImportDeclarationTables(RunContext &ctx, frmGauge &, const QString &)
{
    ctx.Inprocess = false;
    return false;
}
bool ImportDetailTables(RunContext &ctx, frmGauge &, const QString &)
{
    ctx.Inprocess = false;
    return false;
}

} // namespace lirvane
