#pragma once

#include <QString>
#include <QWidget>

class Label;

// A box with an error icon and one message in the theme's error colour.
class ErrorBanner final : public QWidget
{
    Q_OBJECT

public:
    explicit ErrorBanner(const QString &objectName, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(ErrorBanner)

    // Shows `message`, or hides the banner when it is empty.
    void setMessage(const QString &message);
    QString message() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Label *m_text;
};
