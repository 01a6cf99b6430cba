// Must not compile in a widget-free library: a Qt Gui header by its module path.
#include <QtGui/QImage>

int orvu_layer_probe_gui() { return QImage().width(); }
