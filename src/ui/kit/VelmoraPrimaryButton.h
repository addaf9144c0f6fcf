#pragma once

#include "ui/kit/VelmoraTextButton.h"

namespace velmora {

/** The kit's prominent action button (accent fill, white label). */
class VelmoraPrimaryButton : public VelmoraTextButton
{
    Q_OBJECT

public:
    explicit VelmoraPrimaryButton(const QString& title, const QString& systemImage = QString(),
                                  QWidget* parent = nullptr)
        : VelmoraTextButton(true, title, systemImage, parent)
    {
    }
};

} // namespace velmora
