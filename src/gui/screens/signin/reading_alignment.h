#pragma once

#include <Qt>

// The alignment of text to the leading edge of the interface language, whatever script the text
// itself is in (a Latin address or number under a right-to-left language stays on the right).
Qt::Alignment readingAlignment(Qt::Alignment vertical = Qt::AlignVCenter);
