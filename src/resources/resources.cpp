#include "resources.h"

#include <QtGlobal>

static void registerImages() { Q_INIT_RESOURCE(resources); }

void initResources() {
    static const bool done = (registerImages(), true);
    Q_UNUSED(done);
}
