#pragma once

class QWidget;

// Shows or hides a banner, which takes no space while hidden. A banner is built before the
// column takes it in; until then "shown" only leaves it to appear with its column, as showing a
// widget without a parent would open a window of its own.
void setBannerShown(QWidget *banner, bool shown);
