#pragma once

#include <QWidget>

class IconMark;
class Label;

// A small pill with a verdict's icon and name, tinted in the verdict's colour: the VPN in
// green, a block in the error colour, direct in the normal text colour.
class VerdictChip final : public QWidget
{
    Q_OBJECT

public:
    explicit VerdictChip(const QString &verdict = QStringLiteral("tunnel"),
                         QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(VerdictChip)

    void setVerdict(const QString &verdict);
    const QString &verdict() const { return m_verdict; }
    QString text() const;
    QColor color() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QString m_verdict;
    IconMark *m_icon;
    Label *m_text;
};
