/*
 * Gives the pages not shown an Ignored vertical policy, so the stack leaves their heights out of
 * its own size.
 */
#include "screens/signin/fit_stack_to_current.h"

#include <QStackedWidget>

namespace {
void fit(QStackedWidget *stack)
{
    for (int i = 0; i < stack->count(); ++i) {
        QWidget *page = stack->widget(i);
        const bool current = i == stack->currentIndex();
        page->setSizePolicy(QSizePolicy::Preferred,
                            current ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    stack->updateGeometry();
}
} // namespace

// Call it once the pages are in: one added later keeps its own policy until the current page
// changes.
void fitStackToCurrent(QStackedWidget *stack)
{
    fit(stack);
    QObject::connect(stack, &QStackedWidget::currentChanged, stack, [stack] { fit(stack); });
}
