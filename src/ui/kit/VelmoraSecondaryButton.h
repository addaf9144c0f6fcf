#pragma once

#include "ui/kit/VelmoraTextButton.h"

namespace velmora {

/** The kit's secondary action button (surface fill). */
class VelmoraSecondaryButton : public VelmoraTextButton
{
    Q_OBJECT

public:
    explicit VelmoraSecondaryButton(const QString& title, const QString& systemImage = QString(),
                                    QWidget* parent = nullptr)
        : VelmoraTextButton(false, title, systemImage, parent)
    {
    }
};

} // namespace velmora
