#pragma once
// Case of display texts and of names compared whatever their case. Turkish
// has a dotted and a dotless i (i/İ, ı/I); the default Unicode mapping
// knows only i/I and so turns "Yerli" into "YERLI".
#include <QString>

namespace orvu {

// |text| upper-cased with the rules of |language|: in Turkish ("tr") i
// becomes İ and ı becomes I; in other languages the default Unicode mapping.
QString display_upper(const QString& text, const QString& language);
// The same in the current interface language.
QString display_upper(const QString& text);

// The case-folded form of |text| for comparing names: every form of the
// letter i (i, I, İ, ı) folds to i, so "YETİŞKİN", "Yetişkin", "yetişkin" and
// "YETIŞKIN" all give "yetişkin" whatever the interface language.
QString fold_case(const QString& text);

}  // namespace orvu
