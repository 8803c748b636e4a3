#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QVariant>

#include <functional>

#include <memory>

// One action of a dialog: its label, the value it answers with and its look.
struct DialogAction
{
    enum class Kind
    {
        text,        // a text button in primary
        filled,      // the filled button in primary
        filledError, // a destructive confirmation
    };

    QString label;
    QVariant value;
    Kind kind = Kind::text;
    QString objectName;
    bool isDefault = false; // triggered by Enter
    // When set, the action closes the dialog only when this answers true (an input to check).
    std::function<bool()> accepts;
};

// A modal dialog in the kit's look: a card with the title, the body text and the actions at the
// end of the last row. ask() opens it over the parent's window and completes with the chosen
// action's value, or an invalid QVariant when closed otherwise (Escape, the window going away).
class KitDialog final : public QDialog
{
    Q_OBJECT

public:
    static QCoro::Task<QVariant> ask(QWidget *parent, const QString &title, const QString &body,
                                     const QList<DialogAction> &actions);
    // The same with `content` (taken over) between the body and the actions: an input, say.
    // The content may close the dialog itself through finish().
    static QCoro::Task<QVariant> ask(QWidget *parent, const QString &title, const QString &body,
                                     const QList<DialogAction> &actions, QWidget *content);
    // The dialog that holds `widget`, or null.
    static KitDialog *of(const QWidget *widget);

    ~KitDialog() override;
    Q_DISABLE_COPY_MOVE(KitDialog)

    // The value of the action that closed it, invalid until then.
    QVariant answer() const { return m_answer; }
    // Closes the dialog with `answer`, as an action would.
    void finish(const QVariant &answer);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct State;

    KitDialog(QWidget *parent, const QString &title, const QString &body,
              const QList<DialogAction> &actions, QWidget *content);

    std::shared_ptr<State> m_state;
    QVariant m_answer;
    bool m_rounded = false;
};
