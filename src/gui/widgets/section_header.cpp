/*
 * Fixes a label's style and tone and adds theme spacing above and below it.
 */
#include "widgets/section_header.h"

#include "theme/theme.h"

SectionHeader::SectionHeader(const QString &text, QWidget *parent)
    : Label(text, Style::labelMedium, Tone::muted, parent)
{
    const Spacing &s = Theme::current().spacing;
    setContentsMargins(0, s.lg, 0, s.xs);
}
