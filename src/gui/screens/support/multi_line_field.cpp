/*
 * Implements a plain-text field that keeps its text within a length limit and sets its own height.
 * Each edit reaches dropOverflow() through the document's contentsChange signal, which cuts back
 * the text just inserted, while the block-count and text-change signals lead to fitHeight(). That
 * method measures the laid-out text, clamps the line count and fixes the widget's height; resizes
 * and font changes lead there too. Focus events go to the base class first, then to
 * markKeyboardFocus().
 */
#include "screens/support/multi_line_field.h"

#include "theme/theme.h"
#include "widgets/keyboard_focus.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>

namespace {
// The border and padding the style sheet gives the field, per side.
constexpr int kFrame = 8;
} // namespace

MultiLineField::MultiLineField(int minLines, int maxLines, int maxLength, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_minLines(minLines)
    , m_maxLines(qMax(minLines, maxLines))
    , m_maxLength(maxLength)
{
    setFont(Theme::current().type.bodyMedium);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { dropOverflow(position, added); });
    connect(this, &QPlainTextEdit::blockCountChanged, this, &MultiLineField::fitHeight);
    connect(this, &QPlainTextEdit::textChanged, this, &MultiLineField::fitHeight);
    fitHeight();
}

void MultiLineField::setError(bool error)
{
    if (error == m_error)
        return;
    // Style sheet rules that select on a property are matched when the widget is polished, so the
    // new `error` value takes effect only after unpolish and polish. The flag has to be stored
    // first, since hasError() is read during the polish.
    m_error = error;
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void MultiLineField::dropOverflow(int position, int added)
{
    if (m_trimming || added <= 0)
        return;
    // characterCount() counts the closing paragraph separator too.
    const int overflow = document()->characterCount() - 1 - m_maxLength;
    if (overflow <= 0)
        return;
    // Removing text emits contentsChange again; the flag makes that nested call return at once.
    m_trimming = true;
    QTextCursor cursor(document());
    const int end = position + added;
    // The cut comes from the end of the insertion, so text around it survives. With a limit of 10,
    // pasting 5 characters at position 3 of an 8-character text gives 13: overflow is 3, end is 8,
    // and 5 to 8 is removed, leaving the first 2 pasted characters.
    cursor.setPosition(qMax(position, end - overflow));
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    m_trimming = false;
}

int MultiLineField::heightFor(int lines) const
{
    const int line = fontMetrics().lineSpacing();
    return lines * line + int(document()->documentMargin() * 2) + kFrame * 2;
}

int MultiLineField::shownLines() const
{
    // The plain-text layout lays a block out when asked for its bounds.
    qreal height = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        height += document()->documentLayout()->blockBoundingRect(block).height();
    // Dividing the height by the line spacing counts wrapped lines as well as paragraphs. With
    // bounds of 5 and 10, a 3-line text yields 5 and a 12-line text yields 10.
    const int lines = qRound(height / qMax(1, fontMetrics().lineSpacing()));
    return qBound(m_minLines, lines, m_maxLines);
}

void MultiLineField::fitHeight()
{
    const int height = heightFor(shownLines());
    // setFixedHeight() causes a resize, which queues another fitHeight(); skipping an unchanged
    // height ends that cycle.
    if (height != this->height()) {
        setFixedHeight(height);
        updateGeometry();
    }
}

QSize MultiLineField::sizeHint() const
{
    return {240, heightFor(shownLines())};
}

QSize MultiLineField::minimumSizeHint() const
{
    return {80, heightFor(m_minLines)};
}

void MultiLineField::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // A new width wraps the text anew; the line count follows once the layout has run.
    QMetaObject::invokeMethod(this, &MultiLineField::fitHeight, Qt::QueuedConnection);
}

void MultiLineField::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitHeight();
}

void MultiLineField::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    markKeyboardFocus(this, event);
}

void MultiLineField::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    markKeyboardFocus(this, event);
}
