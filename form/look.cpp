/*
 * Makes Fusion the application style unless it already is, then applies Fusion's own standard
 * palette to the whole application.
 */
#include "form/look.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace vexa {

void useFormLook() {
    if (QApplication::style()->name().compare(u"fusion", Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
}

} // namespace vexa
