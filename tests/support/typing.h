#pragma once

#include <QString>

class QWidget;

namespace vexa::testing {

// Types `text` into a widget as a keyboard would, any characters at all.
void typeInto(QWidget* widget, const QString& text);

} // namespace vexa::testing
