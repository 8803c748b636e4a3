#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class IconButton;
class Label;
class TextField;

// A form input of the sign-in screens: the label above the kit's text field, the validator's
// message (or a note) under it, and for secrets an eye button that shows or hides the text.
class LabeledField final : public QWidget
{
    Q_OBJECT

public:
    // Answers the message for the text, or nothing when it passes.
    using Validator = std::function<std::optional<QString>(const QString &text)>;

    LabeledField(const QString &label, const QString &objectName, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(LabeledField)

    // The label above the input, also the input's accessible name.
    void setLabel(const QString &label);
    TextField *input() const { return m_input; }
    QString text() const;
    void setText(const QString &text);

    void setValidator(Validator validator) { m_validator = std::move(validator); }
    // Texts longer than `maxChars` are refused with `tooLong`, shown as soon as such a text is
    // typed or pasted (before the validator's rules).
    void setLimit(int maxChars, const QString &tooLong);
    // Runs the validator and shows its message; true when the text passes.
    bool validate();
    void clearError();
    QString errorText() const;
    // A muted line under the input while no message is shown.
    void setNote(const QString &note);

    // Hides the text behind an eye button labelled `showLabel` / `hideLabel`; called again, it
    // only gives the button the new labels.
    void makeSecret(const QString &showLabel, const QString &hideLabel);
    bool revealed() const { return m_revealed; }
    IconButton *revealButton() const { return m_reveal; }

    // Every edit, typed or pasted, goes through `rule`; the caret ends up at the end.
    void setInputRule(std::function<QString(const QString &)> rule);

signals:
    // Enter in the input.
    void submitted();
    void textChanged(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void showMessage(const QString &message, bool error);
    void refreshReveal();

    Label *m_label;
    TextField *m_input;
    Label *m_message;
    IconButton *m_reveal = nullptr;
    Validator m_validator;
    int m_maxChars = 0;
    QString m_tooLong;
    QString m_note;
    QString m_showLabel;
    QString m_hideLabel;
    bool m_revealed = false;
};
