#pragma once

#include <QString>

#include <functional>

class PullToRefresh;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class ReferralLoadError;

// The scrolled column both invitation pages fill: the error view on top, then the page's own
// content, under one pull-to-refresh so that the gesture works on both.
struct ReferralColumn
{
    QScrollArea *scroll = nullptr;
    QVBoxLayout *column = nullptr; // the error view at 0, a stretch after what is inserted
    PullToRefresh *pull = nullptr;
    ReferralLoadError *error = nullptr;

    // Made in the stack: a scroll area styles its bars as it is made, and again under a new
    // parent. The gesture waits while the page loads, the error view shows when it failed, and
    // both ask `again`.
    static ReferralColumn build(QStackedWidget *body, const QString &scrollName, int width,
                                bool loading, bool failed, const std::function<void()> &again);
};
