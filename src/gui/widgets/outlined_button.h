#pragma once

#include "widgets/kit_button.h"

// An outlined button: a secondary action beside a filled one.
class OutlinedButton final : public KitButton
{
    Q_OBJECT

public:
    explicit OutlinedButton(const QString &text = {}, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(OutlinedButton)

protected:
    QColor contentColor() const override;
};
