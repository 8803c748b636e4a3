#pragma once

class QStackedWidget;

// Makes `stack` as tall as the page it shows rather than its tallest page, now and whenever the
// page changes (a short form then sits without a gap under it).
void fitStackToCurrent(QStackedWidget *stack);
