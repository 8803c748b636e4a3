/*
 * Builds a frameless modal card and turns its closing into the result of a coroutine. ask()
 * creates and opens the dialog, then waits on a State it shares with it; an action button calls
 * finish(), which stores the answer and accepts, and the finished signal passes that answer to the
 * State. Escape reaches the same signal with the answer still invalid. The State is held by
 * shared_ptr because the dialog deletes itself on closing while the coroutine may still need the
 * result.
 */
#include "widgets/kit_dialog.h"

#include "theme/theme.h"
#include "util/shared_outcome.h"
#include "widgets/filled_button.h"
#include "widgets/label.h"
#include "widgets/text_button.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

struct KitDialog::State
{
    SharedOutcome<QVariant> result;
};

KitDialog::KitDialog(QWidget *parent, const QString &title, const QString &body,
                     const QList<DialogAction> &actions, QWidget *content)
    : QDialog(parent ? parent->window() : nullptr,
              Qt::Dialog | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , m_state(std::make_shared<State>())
{
    setObjectName(QStringLiteral("kit_dialog"));
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    // Rounded corners need a composited window; an X11 desktop may have none, so there the
    // dialog keeps square corners rather than showing black ones.
    m_rounded = QGuiApplication::platformName() != QLatin1String("xcb");
    setAttribute(Qt::WA_TranslucentBackground, m_rounded);

    const Theme &theme = Theme::current();
    const Spacing &s = theme.spacing;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(s.xl, s.xl, s.xl, s.lg);
    column->setSpacing(s.md);
    auto *heading = new Label(title, Label::Style::titleLarge);
    heading->setObjectName(QStringLiteral("dialog_title"));
    heading->setWordWrap(true);
    column->addWidget(heading);
    if (!body.isEmpty()) {
        auto *text = new Label(body, Label::Style::bodyMedium, Label::Tone::muted);
        text->setObjectName(QStringLiteral("dialog_body"));
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(text);
    }
    // The layout reparents the content to the dialog, so it is destroyed with it.
    if (content)
        column->addWidget(content);
    column->addSpacing(s.sm);
    auto *row = new QHBoxLayout;
    row->setSpacing(s.sm);
    row->addStretch(1);
    for (const DialogAction &action : actions) {
        KitButton *button = nullptr;
        if (action.kind == DialogAction::Kind::text) {
            button = new TextButton(action.label);
        } else {
            button = new FilledButton(action.label);
            if (action.kind == DialogAction::Kind::filledError)
                button->setTone(KitButton::Tone::error);
        }
        button->setObjectName(action.objectName);
        button->setAutoDefault(false);
        button->setDefault(action.isDefault);
        const QVariant value = action.value;
        // The value and the check are captured by copy, because `action` refers into the caller's
        // list, which may be gone by the time of a click.
        connect(button, &QPushButton::clicked, this, [this, value, accepts = action.accepts] {
            if (!accepts || accepts())
                finish(value);
        });
        row->addWidget(button);
    }
    column->addLayout(row);
    connect(this, &QDialog::finished, this, [this] {
        // The local share keeps the State alive through setValue(), even if the dialog is
        // destroyed during the call.
        auto state = m_state;
        state->result.setValue(m_answer);
    });
}

KitDialog::~KitDialog()
{
    // A dialog destroyed without emitting finished, say together with its parent window, still
    // gives the waiting ask() an invalid answer.
    m_state->result.setValue(QVariant());
}

void KitDialog::finish(const QVariant &answer)
{
    // The answer must be stored before accept(), which emits finished, and that handler reads
    // m_answer.
    m_answer = answer;
    accept();
}

KitDialog *KitDialog::of(const QWidget *widget)
{
    // The search starts at the widget itself, so a KitDialog passed in is returned as is.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *dialog = qobject_cast<KitDialog *>(const_cast<QWidget *>(w)))
            return dialog;
    }
    return nullptr;
}

QCoro::Task<QVariant> KitDialog::ask(QWidget *parent, const QString &title, const QString &body,
                                     const QList<DialogAction> &actions)
{
    return ask(parent, title, body, actions, nullptr);
}

// QCoro::Task starts at once, so the dialog is open when the caller gets the task. The reference
// parameters are read only before the co_await, so they need not outlive the call.
QCoro::Task<QVariant> KitDialog::ask(QWidget *parent, const QString &title, const QString &body,
                                     const QList<DialogAction> &actions, QWidget *content)
{
    auto *dialog = new KitDialog(parent, title, body, actions, content);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Taken before opening: after the wait the dialog may already be deleted, so only this share
    // is used from there on.
    const auto state = dialog->m_state;
    // As wide as reads well: 440 at most, and the window less a margin on small windows.
    const int windowWidth = dialog->parentWidget() ? dialog->parentWidget()->width() : 480;
    // A window 400 wide gives 352, one 1000 wide gives 440, and one 320 wide gives 300 rather than
    // 272. Without a parent the assumed 480 gives 432.
    dialog->setFixedWidth(qBound(300, windowWidth - 48, 440));
    // The width must be fixed first, since the height of the wrapped text depends on it; the
    // centring below then uses the final size.
    dialog->adjustSize();
    if (QWidget *window = dialog->parentWidget()) {
        const QRect area = window->geometry();
        dialog->move(area.center() - dialog->rect().center());
    }
    dialog->open();
    const QVariant result = co_await state->result;
    co_return result;
}

void KitDialog::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = m_rounded ? theme.radii.dialog : 0;
    QPainterPath path;
    // The one-pixel pen is centred on the path, so the half-pixel inset puts the straight edges on
    // whole pixels inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    p.fillPath(path, theme.card);
    p.setPen(QPen(theme.colors.outlineVariant, 1));
    p.drawPath(path);
}
