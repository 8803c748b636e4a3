#pragma once

#include "support/screenshot.h"

#include <QTest>

// The rows of a screenshot test's _data(): one "variant" per look, light/dark × en/fa (and wide).
inline void addScreenshotRows(bool withWide = false)
{
    QTest::addColumn<ScreenshotVariant>("variant");
    for (const ScreenshotVariant &v : Screenshots::variants(withWide))
        QTest::newRow(qPrintable(v.suffix())) << v;
}
