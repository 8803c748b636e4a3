#pragma once

#include <QAccessibleWidget>

class ProgressIndicator;

// What a screen reader sees of a progress indicator: a progress bar (the reader says so in the
// user's own language), with its value when it has one.
class ProgressIndicatorAccessible final : public QAccessibleWidget
{
public:
    explicit ProgressIndicatorAccessible(ProgressIndicator *indicator);

    QString text(QAccessible::Text t) const override;
};
