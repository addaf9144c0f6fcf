/*
 * Looks up an alert's button by role with a linear scan in display order.
 */
#include "ui/prompt/Prompter.h"

namespace velmora {

int Prompter::indexOf(const Alert& alert, ButtonRole role)
{
    for (int i = 0; i < alert.buttons.size(); ++i) {
        if (alert.buttons.at(i).role == role) {
            return i;
        }
    }
    return -1;
}

} // namespace velmora
