#pragma once

#include <QWidget>

class Label;

// A small amber pill with a warning icon and its label: a value another list gives another
// verdict.
class ConflictBadge final : public QWidget
{
    Q_OBJECT

public:
    explicit ConflictBadge(const QString &label = {}, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(ConflictBadge)

    void setLabel(const QString &label);
    QString label() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Label *m_text;
};
