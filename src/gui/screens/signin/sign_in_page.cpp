/*
 * Builds the common frame of the sign-in pages and leaves the content to subclasses, which fill
 * column(). The constructor does not call retranslate(), since a virtual call from a base
 * constructor would not reach the subclass; the subclass calls it once its own widgets exist.
 * Later language changes reach the override through changeEvent().
 */
#include "screens/signin/sign_in_page.h"

#include "l10n/app_localizations.h"
#include "screens/signin/scroll_column.h"
#include "theme/theme.h"
#include "widgets/app_bar.h"
#include "widgets/icon_button.h"
#include "widgets/navigator.h"

#include <QEvent>
#include <QVBoxLayout>

SignInPage::SignInPage(const QString &title, const QString &objectName, int maxWidth,
                       QWidget *parent)
    : QWidget(parent)
    , m_appBar(new AppBar(title))
{
    setObjectName(objectName);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    // The first focus of a page without a field; a page with one names it instead.
    setFocusProxy(m_appBar->addBackButton(QString()));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_appBar);
    auto *scroll = new ScrollColumn(maxWidth);
    outer->addWidget(scroll, 1);
    m_column = scroll->column();
}

void SignInPage::retranslate()
{
    // Gives the back button its translated text, which the constructor left empty.
    m_appBar->addBackButton(AppLocalizations::current()->wizardBack());
}

void SignInPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void SignInPage::close(const QVariant &result)
{
    Navigator *navigator = Navigator::of(this);
    // pop() acts on the page on top, so a call that comes after this page was left or covered by
    // another must do nothing.
    if (navigator && navigator->currentPage() == this)
        navigator->pop(result);
}
