#pragma once

#include "support/screenshot.h"

#include <QTest>
#include <QWidget>

// Checks a screenshot's widget tree: each of `expected` is shown, and no shown text is clipped.
inline void verifyShownTexts(QWidget &root, const QStringList &expected)
{
    const QStringList texts = Screenshots::visibleTexts(&root);
    for (const QString &text : expected)
        QVERIFY2(texts.contains(text), qPrintable(text + u" not in " + texts.join(u" | ")));
    const QStringList clipped = Screenshots::clippedTexts(&root);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u'\n')));
}
