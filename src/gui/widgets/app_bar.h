#pragma once

#include <QWidget>

class IconButton;
class Label;
class QHBoxLayout;

// A flat app bar on the screen background: an optional back button, the title (on-surface, 20,
// bold, -0.3, not centred) and action buttons at the end.
class AppBar final : public QWidget
{
    Q_OBJECT

public:
    explicit AppBar(const QString &title, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(AppBar)

    // A back button that pops the page from its navigator (labelled `backLabel`).
    IconButton *addBackButton(const QString &backLabel);
    // Appends an action at the end; takes ownership.
    void addAction(QWidget *action);
    Label *title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_row;
    Label *m_title;
    IconButton *m_back = nullptr;
};
