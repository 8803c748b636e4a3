/*
 * Shows one row whose end holds two buttons and a check mark, of which at most one is visible. The
 * setters store a value or a text and, where it matters to the end part, call refresh, which works
 * out visibility, enabling and spoken names afresh. Clicks only emit attachRequested or
 * detachRequested; the tile stays as it is until its owner calls setLinked or setBusy.
 */
#include "screens/account/method_tile.h"

#include "screens/account/account_row.h"
#include "theme/theme.h"
#include "widgets/filled_button.h"
#include "widgets/icon_label.h"
#include "widgets/text_button.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// Whether the method is changeable is fixed here for the tile's life; linked and busy both start
// false.
MethodTile::MethodTile(const QString &icon, const QString &name, bool changeable, QWidget *parent)
    : QWidget(parent)
    , m_row(new AccountRow(icon, Inks::muted, this))
    , m_changeable(changeable)
{
    setObjectName(name);
    // Each part is built in its place: a widget moved under a new parent is styled again.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_row);
    auto *end = new QWidget(m_row);
    m_row->setTrailing(end);
    auto *endLayout = new QHBoxLayout(end);
    endLayout->setContentsMargins(0, 0, 0, 0);
    m_link = new FilledButton(QString(), end);
    m_delete = new TextButton(QString(), end);
    m_check = new IconLabel(QStringLiteral("check_circle"), 22, Inks::primary, end);
    m_link->setObjectName(name + QStringLiteral("_link"));
    m_delete->setObjectName(name + QStringLiteral("_delete"));
    m_check->setObjectName(name + QStringLiteral("_linked"));
    m_link->setCompact(true);
    m_delete->setCompact(true);
    m_delete->setTone(KitButton::Tone::error);
    endLayout->addWidget(m_link);
    endLayout->addWidget(m_delete);
    endLayout->addWidget(m_check);
    connect(m_link, &QAbstractButton::clicked, this, &MethodTile::attachRequested);
    connect(m_delete, &QAbstractButton::clicked, this, &MethodTile::detachRequested);
    refresh();
}

void MethodTile::setTitle(const QString &title)
{
    m_row->setTitle(title);
    // The title is part of the buttons' accessible names, so they are built again.
    refresh();
}

void MethodTile::setSubtitle(const QString &subtitle)
{
    m_row->setSubtitle(subtitle);
}

void MethodTile::setLinked(bool linked)
{
    m_linked = linked;
    refresh();
}

void MethodTile::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

void MethodTile::setButtonTexts(const QString &link, const QString &remove)
{
    m_link->setText(link);
    m_delete->setText(remove);
    refresh();
}

void MethodTile::refresh()
{
    // A changeable method shows Link or Delete, never both. One that is not changeable shows the
    // check mark when linked and nothing at its end when not.
    m_link->setVisible(m_changeable && !m_linked);
    m_delete->setVisible(m_changeable && m_linked);
    m_check->setVisible(!m_changeable && m_linked);
    // Busy disables the buttons but hides neither, so the row keeps its layout during a request.
    m_link->setEnabled(!m_busy);
    m_delete->setEnabled(!m_busy);
    // A screen reader hears which method the button changes.
    const QString title = m_row->titleLabel()->text();
    // With the text "Delete" and the title "E-mail" the name reads "Delete: E-mail". It is a copy
    // of both texts, hence the refresh after either changes.
    m_link->setAccessibleName(m_link->text() + QStringLiteral(": ") + title);
    m_delete->setAccessibleName(m_delete->text() + QStringLiteral(": ") + title);
}
