#pragma once

#include <QAbstractButton>

// The tunnel's failure text under the state: small, centred, in the error colour, at most four
// lines with an ellipsis, followed by a copy icon. A tap is clicked().
class ErrorLine final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ErrorLine)

public:
    static constexpr int maxLines = 4;

    explicit ErrorLine(QWidget *parent = nullptr);

    void setErrorText(const QString &text);
    const QString &errorText() const { return m_text; }
    // The lines shown at `width`: at most four, the last one elided when the text goes on.
    QStringList shownLines(int width) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int textWidth(int width) const;

    QString m_text;
};
