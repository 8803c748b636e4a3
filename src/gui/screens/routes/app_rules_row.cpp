/*
 * Keeps a zero-size placeholder in the layout and asks for a new layout pass whenever the
 * split-tunnel provider changes.
 */
#include "screens/routes/app_rules_row.h"

#include "routing/split_tunnel_provider.h"

AppRulesRow::AppRulesRow(SplitTunnelProvider &split, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("app_rules_row"));
    setFixedSize(0, 0);
    connect(&split, &SplitTunnelProvider::changed, this, [this] { updateGeometry(); });
}
