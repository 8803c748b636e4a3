#pragma once

#include <QAbstractButton>
#include <QString>

// One alternative way in: an icon over a one-line label cut with an ellipsis. Disabled, it is
// drawn at half opacity and takes no presses.
class MethodCell final : public QAbstractButton
{
    Q_OBJECT

public:
    MethodCell(const QString &iconName, const QString &label, const QString &objectName,
               QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(MethodCell)

    // The label, also the tool tip and the accessible name.
    void setLabel(const QString &label);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_iconName;
    bool m_hover = false;
};
