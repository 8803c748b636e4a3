#pragma once

#include "widgets/label.h"

#include <QWidget>

#include <optional>

class IconLabel;

// One fact of the subscription: a small muted icon and label, and the value at the end, which
// may be highlighted in a tone of its own (semi-bold).
class StatusCardRow final : public QWidget
{
    Q_OBJECT

public:
    StatusCardRow(const QString &icon, const QString &objectName, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(StatusCardRow)

    void setLabel(const QString &label);
    // `highlight`: the tone of a value that needs attention; none for the plain value.
    void setValue(const QString &value, std::optional<Label::Tone> highlight = std::nullopt);
    Label *label() const { return m_label; }
    Label *value() const { return m_value; }
    bool highlighted() const { return m_highlighted; }

private:
    Label *m_label;
    Label *m_value;
    bool m_highlighted = false;
};
