// Must not compile in a widget-free library: a Qt Widgets header by its module path.
#include <QtWidgets/QWidget>

int orvu_layer_probe_widgets() { return QWidget().width(); }
