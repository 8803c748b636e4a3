/*
 * Joins a caption, a text input and one line below that shows either an error or the note. The
 * input's error flag tells which: validate() and the length check set it, and clearError() drops
 * it and brings m_note back. makeSecret() adds a button that shows or hides the text, and
 * setInputRule() reshapes what the user types.
 */
#include "screens/signin/labeled_field.h"

#include "screens/signin/reading_alignment.h"

#include "theme/theme.h"
#include "widgets/icon_button.h"
#include "widgets/label.h"
#include "widgets/text_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

LabeledField::LabeledField(const QString &label, const QString &objectName, QWidget *parent)
    : QWidget(parent)
    , m_label(new Label(label, Label::Style::labelMedium, Label::Tone::muted))
    , m_input(new TextField)
    , m_message(new Label(QString(), Label::Style::bodySmall, Label::Tone::error))
{
    const Spacing &s = Theme::current().spacing;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s.xs + 2);
    m_label->setBuddy(m_input);
    m_label->setAlignment(readingAlignment());
    m_input->setObjectName(objectName);
    // The caption already has its text; this call gives the input its accessible name.
    setLabel(label);
    m_message->setObjectName(objectName + QStringLiteral("-message"));
    m_message->setWordWrap(true);
    m_message->setAlignment(readingAlignment(Qt::AlignTop));
    m_message->hide();
    column->addWidget(m_label);
    column->addWidget(m_input);
    column->addWidget(m_message);
    connect(m_input, &QLineEdit::returnPressed, this, &LabeledField::submitted);
    connect(m_input, &QLineEdit::textChanged, this, &LabeledField::textChanged);
}

void LabeledField::setLabel(const QString &label)
{
    m_label->setText(label);
    m_input->setAccessibleName(label);
}

QString LabeledField::text() const
{
    return m_input->text();
}

void LabeledField::setText(const QString &text)
{
    m_input->setText(text);
}

void LabeledField::setLimit(int maxChars, const QString &tooLong)
{
    // A limit of zero means none was set, so the check below is connected only once. It reads the
    // members, so a later call changes the limit and the wording without a second connection.
    const bool first = m_maxChars == 0;
    m_maxChars = maxChars;
    m_tooLong = tooLong;
    // One character over the limit is kept, so a longer paste is refused, not cut to fit.
    m_input->setMaxLength(maxChars + 1);
    if (!first)
        return;
    connect(m_input, &QLineEdit::textChanged, this, [this](const QString &t) {
        // With a limit of 10 the input holds up to 11 characters: a paste of 30 arrives as 11 and
        // still fails here.
        if (t.size() > m_maxChars) {
            m_input->setError(true);
            showMessage(m_tooLong, true);
        } else if (m_input->hasError() && m_message->text() == m_tooLong) {
            // Only the length error goes away by itself when the text gets shorter; an error from
            // the validator stays until validate() or clearError() runs.
            clearError();
        }
    });
}

bool LabeledField::validate()
{
    // No value means valid. An empty string is still a problem: the field is marked but no message
    // shows. Text over the limit fails before the validator is asked.
    std::optional<QString> problem;
    if (m_maxChars > 0 && text().size() > m_maxChars)
        problem = m_tooLong;
    else if (m_validator)
        problem = m_validator(text());
    if (!problem) {
        clearError();
        return true;
    }
    m_input->setError(true);
    showMessage(*problem, true);
    return false;
}

void LabeledField::clearError()
{
    m_input->setError(false);
    showMessage(m_note, false);
}

QString LabeledField::errorText() const
{
    // The same label also shows the note, so its text counts as an error only while the flag is
    // set.
    return m_input->hasError() ? m_message->text() : QString();
}

void LabeledField::setNote(const QString &note)
{
    // Stored even while an error is on show, so that clearError() can display it later.
    m_note = note;
    if (!m_input->hasError())
        showMessage(note, false);
}

void LabeledField::showMessage(const QString &message, bool error)
{
    m_message->setTone(error ? Label::Tone::error : Label::Tone::muted);
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
}

void LabeledField::makeSecret(const QString &showLabel, const QString &hideLabel)
{
    // The labels are taken on each call but the button is built once, so calling again just
    // rewords it.
    m_showLabel = showLabel;
    m_hideLabel = hideLabel;
    if (!m_reveal) {
        m_reveal = new IconButton(QStringLiteral("visibility"), showLabel, 20, m_input);
        m_reveal->setObjectName(m_input->objectName() + QStringLiteral("-reveal"));
        // Reached by Tab right after the input, so the keyboard can show the text too.
        m_reveal->setFocusPolicy(Qt::TabFocus);
        QWidget::setTabOrder(m_input, m_reveal);
        // The layout sits on the input itself, and its stretch pushes the button to the trailing
        // end inside the field.
        auto *row = new QHBoxLayout(m_input);
        row->setContentsMargins(4, 0, 4, 0);
        row->addStretch(1);
        row->addWidget(m_reveal);
        // Keep the text clear of the button on the side it sits on.
        m_input->setTextMargins(0, 0, 0, 0);
        connect(m_reveal, &QToolButton::clicked, this, [this] {
            m_revealed = !m_revealed;
            refreshReveal();
        });
    }
    refreshReveal();
}

void LabeledField::refreshReveal()
{
    // Needs the button, so it may run only after makeSecret() has created it.
    m_input->setEchoMode(m_revealed ? QLineEdit::Normal : QLineEdit::Password);
    m_reveal->setIconName(m_revealed ? QStringLiteral("visibility_off")
                                     : QStringLiteral("visibility"));
    // The label names what the next click does, not the present state.
    const QString label = m_revealed ? m_hideLabel : m_showLabel;
    m_reveal->setToolTip(label);
    m_reveal->setAccessibleName(label);
    // The 4 matches the row's side margin: a button 32 wide keeps 36 clear of text.
    const int room = m_reveal->sizeHint().width() + 4;
    if (layoutDirection() == Qt::RightToLeft)
        m_input->setTextMargins(room, 0, 0, 0);
    else
        m_input->setTextMargins(0, 0, room, 0);
}

void LabeledField::setInputRule(std::function<QString(const QString &)> rule)
{
    // textEdited() is not emitted by setText(), so the replacement below does not call the rule
    // again, and text set by code is not shaped. Each call adds a rule and leaves earlier ones
    // connected.
    connect(m_input, &QLineEdit::textEdited, this,
            [this, rule = std::move(rule)](const QString &t) {
                const QString shaped = rule(t);
                // Text that already fits is left alone, since setting it again would move the
                // cursor to the end while the user edits in the middle.
                if (shaped == t)
                    return;
                m_input->setText(shaped);
                m_input->setCursorPosition(int(shaped.size()));
            });
}

void LabeledField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A message on show is worded again in the new language.
    if (event->type() == QEvent::LanguageChange && m_input->hasError())
        validate();
    // The alignments and the side of the text margin are worked out when they are set, so a new
    // direction has to apply them again.
    if (event->type() == QEvent::LayoutDirectionChange) {
        m_label->setAlignment(readingAlignment());
        m_message->setAlignment(readingAlignment(Qt::AlignTop));
        if (m_reveal)
            refreshReveal();
    }
}
