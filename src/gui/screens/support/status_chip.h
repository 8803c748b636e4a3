#pragma once

#include <QColor>
#include <QLabel>

class AppLocalizations;
struct Theme;

// A ticket's status as a pill: the label in small bold type in the status colour, on the same
// colour at 12 %. Statuses it does not know show as received, in the muted colour.
class StatusChip final : public QLabel
{
    Q_OBJECT

public:
    explicit StatusChip(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(StatusChip)

    void setStatus(const QString &status);
    QString status() const { return m_status; }

    static QString labelFor(const QString &status, const AppLocalizations &texts);
    static QColor colorFor(const QString &status, const Theme &theme);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QString m_status;
};
