/*
 * Sets up a themed line edit with an error flag that the style can read as a property.
 */
#include "widgets/text_field.h"

#include "theme/theme.h"

#include <QStyle>

TextField::TextField(const QString &placeholder, QWidget *parent)
    : QLineEdit(parent)
{
    setPlaceholderText(placeholder);
    setFont(Theme::current().type.bodyLarge);
    setClearButtonEnabled(false);
}

void TextField::setError(bool error)
{
    if (error == m_error)
        return;
    m_error = error;
    // Style sheet rules on a property are matched again only when the widget is polished anew.
    style()->unpolish(this);
    style()->polish(this);
}
