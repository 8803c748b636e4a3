// Compile-time half of the guarantee that the logic library never reaches a widget: Qt defines
// QT_WIDGETS_LIB (and QT_GUI_LIB) for every target that links those modules, directly or not.
#if defined(QT_WIDGETS_LIB) || defined(QT_GUI_LIB)
#error "tavrin_core must not link Qt Widgets or Qt Gui"
#endif
