#pragma once

#include <QWidget>

class Label;

// The bar under a closed ticket's conversation: the notice centred in small muted type across the
// full width, on a neutral surface with a line above.
class ClosedBanner final : public QWidget
{
    Q_OBJECT

public:
    explicit ClosedBanner(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(ClosedBanner)

    void setText(const QString &text);
    Label *textLabel() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Label *m_text;
};
