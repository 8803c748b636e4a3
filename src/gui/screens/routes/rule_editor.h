#pragma once

#include "routing/personal_rule.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class Chip;
class Label;
class PolicyProvider;
class SegmentedButton;
class TextField;

// The body of the rule editor: the value, what to do with it, its list when there are several,
// and a line for what went wrong. Saving runs here, so a refused rule keeps the dialog open
// with what was typed.
class RuleEditor final : public QWidget
{
    Q_OBJECT

public:
    RuleEditor(PolicyProvider &policy, QString list, std::optional<PersonalRule> replace,
               QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(RuleEditor)

    TextField *valueField() const { return m_value; }
    SegmentedButton *verdicts() const { return m_verdicts; }
    QList<Chip *> listChips() const { return m_chips; }
    Label *errorLabel() const { return m_error; }
    QString verdict() const;
    const QString &list() const { return m_list; }
    bool busy() const { return m_busy; }
    // Where transient messages go: the screen under the dialog.
    void setMessageContext(QWidget *context) { m_context = context; }
    // The rule reached the holder; the tunnel should take it.
    bool saved() const { return m_saved; }

    // Save or Enter: checks the input, asks about a conflict, saves. Closes the dialog unless the
    // holder refused the rule as a duplicate.
    void requestSave();
    QCoro::Task<void> save();

protected:
    void changeEvent(QEvent *event) override;
    // Built before it has a dialog around it: the texts of the dialog's language once shown.
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();
    void setError(const QString &text);
    void close(bool saved);

    PolicyProvider &m_policy;
    std::optional<PersonalRule> m_replace;
    QString m_list;
    QStringList m_lists;
    TextField *m_value;
    Label *m_actionLabel;
    SegmentedButton *m_verdicts;
    Label *m_listLabel;
    QList<Chip *> m_chips;
    Label *m_hint;
    Label *m_error;
    QPointer<QWidget> m_context;
    bool m_busy = false;
    bool m_saved = false;
};
