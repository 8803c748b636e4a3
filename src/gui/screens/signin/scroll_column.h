#pragma once

#include <QScrollArea>

class QVBoxLayout;

// The body of a sign-in page: one centred column of at most `maxWidth` that scrolls when the
// window is too short.
class ScrollColumn final : public QScrollArea
{
    Q_OBJECT

public:
    explicit ScrollColumn(int maxWidth, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(ScrollColumn)

    QVBoxLayout *column() const { return m_column; }

private:
    QVBoxLayout *m_column;
};
