#include "ui/eliding_header_style.h"

#include <QStyleOptionHeader>

void ElidingHeaderStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const
{
    const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
    if (element != CE_HeaderLabel || !header)
    {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    QStyleOptionHeader fitted = *header;
    // The label's rectangle already excludes the header's margins.
    fitted.text = header->fontMetrics.elidedText(header->text, Qt::ElideRight, header->rect.width());
    if (fitted.text != header->text)
        fitted.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    QProxyStyle::drawControl(element, &fitted, painter, widget);
}
