/*
 * Wires an Escape shortcut to the button's click(), so the key and the mouse reach listeners
 * through the same clicked signal.
 */
#include "ui/kit/VelmoraCloseButton.h"

#include "ui/kit/SymbolProvider.h"

#include <QShortcut>

namespace velmora {

VelmoraCloseButton::VelmoraCloseButton(QWidget* parent)
    : VelmoraIconButton(QStringLiteral("閉じる"), u"xmark"_sym, parent)
    , m_escape(new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WindowShortcut))
{
    setObjectName(QStringLiteral("closeButton"));
    connect(m_escape, &QShortcut::activated, this, &QAbstractButton::click);
}

} // namespace velmora
