#pragma once

#include "widgets/label.h"

// The heading above a group of list tiles or cards: small, semi-bold, muted.
class SectionHeader final : public Label
{
    Q_OBJECT

public:
    explicit SectionHeader(const QString &text, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(SectionHeader)
};
