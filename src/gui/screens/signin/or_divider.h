#pragma once

#include <QString>
#include <QWidget>

class Label;

// A horizontal rule with a caption in its middle.
class OrDivider final : public QWidget
{
    Q_OBJECT

public:
    explicit OrDivider(const QString &caption, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(OrDivider)

    void setCaption(const QString &caption);

private:
    Label *m_caption;
};
