#pragma once

#include "widgets/kit_button.h"

// A flat text button: dialog actions, links, banner and bar actions.
class TextButton final : public KitButton
{
    Q_OBJECT

public:
    explicit TextButton(const QString &text = {}, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(TextButton)

protected:
    QColor contentColor() const override;
};
