// Tests of the summary tables: the layout fillers installed, chart 0, and
// an empty table array afterwards.
#pragma once

#include "conversion/formulas/row_layouts.h"
#include "conversion/shell/basDBMSTGlobal.h"
#include "conversion/shell/clsTable.h"

#include <gtest/gtest.h>

namespace lirvane {

class CaptionFillersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallCaptionFillers();
        G_ChartCode = 0;
    }
    void TearDown() override
    {
        G_Tables.clear();
        G_ChartCode = 0;
        SetCaptionFillers(nullptr, nullptr);
    }
};

} // namespace lirvane
