#pragma once

#include <QWidget>

class SplitTunnelProvider;

// The per-application rules row of the policies view. Per-application rules do not exist on
// this platform, so it follows the split-tunnel holder and shows nothing, at zero size.
class AppRulesRow final : public QWidget
{
    Q_OBJECT

public:
    explicit AppRulesRow(SplitTunnelProvider &split, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(AppRulesRow)

    QSize sizeHint() const override { return {0, 0}; }
    QSize minimumSizeHint() const override { return {0, 0}; }
};
