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

    void setTitle(const QString &title);
    // A back button that pops the page from its navigator (labelled `backLabel`), shown always.
    // Called again, it only gives the button the new label.
    IconButton *addBackButton(const QString &backLabel);
    // The same button, shown only while the bar's page lies above the root of a navigator.
    void setBackLabel(const QString &backLabel);
    // Appends an action at the end; takes ownership.
    void addAction(QWidget *action);
    Label *title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyMargins();
    bool onPushedPage() const;

    QHBoxLayout *m_row;
    Label *m_title;
    IconButton *m_back = nullptr;
    bool m_backOnlyWhenPushed = false;
};
