#pragma once

#include <functional>

class QDialog;
class QObject;

namespace velmora {

/** The set-up the services screens' sheets share. */
class ServiceSheet
{
public:
    /**
     * A window-modal sheet `width` wide, `height` tall at first and free to grow only within the bounds, none
     * of which exceeds the screen it opens on.
     */
    static void shape(QDialog& sheet, int width, int height, int minimumHeight, int maximumHeight);
    /** Opens `sheet`, which deletes itself once closed; `finished` then runs on `context`. */
    static void open(QDialog* sheet, QObject* context, std::function<void()> finished);
};

} // namespace velmora
