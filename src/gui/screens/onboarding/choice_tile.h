#pragma once

#include <QAbstractButton>

class Label;

// One answer of a setup-assistant question: a flat card with a radio mark, the label and an
// optional hint. Marked (filled radio, primary border) while its answer is the page's answer.
// A click records the answer, also when it is marked already.
class ChoiceTile final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChoiceTile)

public:
    static constexpr int radius = 12;

    explicit ChoiceTile(QWidget *parent = nullptr);

    void setTexts(const QString &label, const QString &subtitle = {});
    void setMarked(bool marked);
    bool isMarked() const { return isChecked(); }
    Label *labelWidget() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void nextCheckState() override {}

private:
    void placeTexts();

    Label *m_label;
    Label *m_subtitle;
};
