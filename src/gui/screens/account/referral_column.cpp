/*
 * Builds the scrolling part of a page inside a given stack and returns pointers to its pieces for
 * the caller to keep. The widgets belong to the Qt parent tree, so the returned struct owns
 * nothing and can be copied or dropped.
 */
#include "screens/account/referral_column.h"

#include "screens/account/referral_load_error.h"
#include "screens/support/pull_to_refresh.h"
#include "theme/theme.h"
#include "widgets/content_box.h"

#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

ReferralColumn ReferralColumn::build(QStackedWidget *body, const QString &scrollName, int width,
                                     bool loading, bool failed, const std::function<void()> &again)
{
    const Spacing &s = Theme::current().spacing;
    ReferralColumn made;
    made.scroll = new QScrollArea(body);
    made.scroll->setObjectName(scrollName);
    made.scroll->setWidgetResizable(true);
    made.scroll->setFrameShape(QFrame::NoFrame);
    made.scroll->setFocusPolicy(Qt::NoFocus);
    // Appended to the stack, so its index is the number of pages already there: a caller that
    // added one page before finds it at 1.
    body->addWidget(made.scroll);
    auto *column = new QWidget;
    made.column = new QVBoxLayout(column);
    auto *box = new ContentBox(column, width);
    // The scroll area sizes a page by its height for the width only when the policy says so;
    // wrapped texts in a taller script would otherwise be squeezed.
    QSizePolicy policy = box->sizePolicy();
    policy.setHeightForWidth(true);
    box->setSizePolicy(policy);
    made.scroll->setWidget(box);
    made.pull = new PullToRefresh(made.scroll);
    made.column->setContentsMargins(s.lg, s.sm, s.lg, s.xxl);
    made.column->setSpacing(0);
    // The stretch goes in first and the error view is then inserted before it at 0. Content
    // inserted at 1 lands between the two and is pushed to the top.
    made.column->addStretch(1);
    made.error = new ReferralLoadError(column);
    made.column->insertWidget(0, made.error);
    made.pull->setEnabled(!loading);
    // The sender is also the context object, so the connection and its copy of the callback go
    // when the sender is destroyed.
    QObject::connect(made.pull, &PullToRefresh::pulled, made.pull, again);
    made.error->setVisible(failed);
    QObject::connect(made.error, &ReferralLoadError::retried, made.error, again);
    return made;
}
