#pragma once

#include "widgets/kit_button.h"

// A filled button in the primary colour (or the error colour for a destructive action): the main
// action of a page or dialog.
class FilledButton final : public KitButton
{
    Q_OBJECT

public:
    explicit FilledButton(const QString &text = {}, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(FilledButton)

protected:
    QColor contentColor() const override;
};
