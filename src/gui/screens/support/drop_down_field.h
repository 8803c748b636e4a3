#pragma once

#include <QComboBox>

// A drop-down in the look of the kit's text fields: the field surface, corners of 12, the chosen
// entry and a chevron at the end of the reading direction; the list opens on click, Space or
// Alt+Down.
class DropDownField final : public QComboBox
{
    Q_OBJECT

public:
    explicit DropDownField(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(DropDownField)

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};
