#pragma once

#include <QWidget>

class HelpButton;
class Label;

// A setting's title followed by its help button, in a row only as wide as its content; a long
// title shrinks and wraps while the button stays beside it.
class HelpfulTitle final : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)

public:
    HelpfulTitle(const QString &title, const QString &body, const QString &whenToUse,
                 QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(HelpfulTitle)

    // The three texts anew (a change of language); an open sheet shows them at once.
    void setTexts(const QString &title, const QString &body, const QString &whenToUse);
    QString title() const { return m_title; }
    QString body() const { return m_body; }
    QString whenToUse() const { return m_whenToUse; }
    Label *titleLabel() const { return m_label; }
    HelpButton *helpButton() const { return m_button; }

signals:
    void textsChanged();

private:
    QString m_title;
    QString m_body;
    QString m_whenToUse;
    Label *m_label;
    HelpButton *m_button;
};
